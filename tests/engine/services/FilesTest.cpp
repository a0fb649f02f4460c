// Files: search order, names that must not escape their folder, atomic replacement and its
// failure path, removal, and the listing of the writable directory.
#include "engine/services/Files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/services/SqliteStore.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using eng::Files;

void put(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string contentOf(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

TEST(Files, WritableDirectoryIsCreatedAndEndsWithASeparator) {
    test::TempDir dir;
    Files files(dir / "data/inner");
    EXPECT_EQ(files.writablePath(), dir / "data/inner/");
    EXPECT_TRUE(fs::is_directory(files.writablePath()));
    EXPECT_EQ(Files(dir / "x/").writablePath(), dir / "x/");
}

// A data folder given relative to where the program was started (`--data run/data`): what is
// written there reads back, and names still resolve in relative asset folders.
TEST(Files, RelativeFoldersAreHeldAbsolute) {
    test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    put("assets/pic.png", "art");
    Files files("run/data/files", {"assets"});
    fs::current_path(before);  // later reads must not depend on it
    EXPECT_EQ(files.writablePath(), dir / "run/data/files/");
    ASSERT_EQ(files.searchPaths().size(), 1u);
    EXPECT_EQ(files.searchPaths()[0], dir / "assets/");
    const std::string path = files.writablePathFor("bannerFile.json");
    ASSERT_TRUE(files.writeFileAtomically(path, "{}"));
    EXPECT_EQ(contentOf(files.readFile(path)), "{}");
    EXPECT_EQ(contentOf(files.readFile("pic.png")), "art");
}

TEST(Files, SearchPathsAreTriedInOrder) {
    test::TempDir dir;
    put(dir / "first/both.png", "first");
    put(dir / "second/both.png", "second");
    put(dir / "second/sub/only.png", "only");
    Files files(dir / "w", {dir / "first", dir / "second"});

    struct Case {
        const char* name;
        std::string path;  // expected fullPath; empty = not found
    };
    for (const Case& c : {Case{"both.png", dir / "first/both.png"},
                          Case{"sub/only.png", dir / "second/sub/only.png"},
                          Case{"missing.png", ""}, Case{"sub", ""},  // a folder is not a file
                          Case{"../first/both.png", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.fullPath(c.name), c.path);
        EXPECT_EQ(files.exists(c.name), !c.path.empty());
    }
    EXPECT_EQ(contentOf(files.readFile("both.png")), "first");
    // An absolute path is taken as it is.
    EXPECT_EQ(contentOf(files.readFile(dir / "second/both.png")), "second");
    EXPECT_FALSE(files.readFile("missing.png").has_value());
}

// Names from outside input (a feed, a script) must not reach outside the writable directory.
TEST(Files, NamesThatEscapeAreRefused) {
    test::TempDir dir;
    Files files(dir / "w");
    for (std::string name :
         {std::string("../escaped.txt"), std::string("a/../../escaped.txt"), std::string(".."),
          std::string("a/.."), std::string(""), std::string("nul\0byte", 8)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Files::isSafeRelativeName(name));
        EXPECT_EQ(files.writablePathFor(name), "");
        EXPECT_FALSE(files.writeFileAtomically(name, std::string_view("x")));
        EXPECT_FALSE(files.existsInWritable(name));
    }
    EXPECT_FALSE(files.writeFileAtomically(dir / "w/../escaped.txt", std::string_view("x")));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_TRUE(files.listWritable().empty());
    // Dots inside names are fine.
    EXPECT_TRUE(Files::isSafeRelativeName("a..b/.hidden/x.png"));
}

TEST(Files, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaries) {
    test::TempDir dir;
    Files files(dir / "w");
    const std::string big(300000, 'b');
    ASSERT_TRUE(files.writeFileAtomically("bannerFile.json", std::string_view(big)));
    ASSERT_TRUE(files.writeFileAtomically("bannerFile.json", std::string_view("{\"banner1\":[]}")));
    ASSERT_TRUE(files.writeFileAtomically("cache/webPoster1.png", std::string_view("png")));
    const std::vector<std::uint8_t> binary = {0, 255, 10, 13, 0};
    ASSERT_TRUE(files.writeFileAtomically(files.writablePath() + "bytes.bin", binary));

    EXPECT_EQ(contentOf(files.readFile(files.writablePath() + "bannerFile.json")),
              "{\"banner1\":[]}");
    EXPECT_EQ(files.readFile(files.writablePath() + "bytes.bin"), binary);
    EXPECT_TRUE(files.existsInWritable("cache/webPoster1.png"));

    const auto listing = files.listWritable();
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[0].name, "bannerFile.json");
    EXPECT_EQ(listing[0].bytes, 14u);
    EXPECT_EQ(listing[1].name, "bytes.bin");
    EXPECT_EQ(listing[2].name, "cache/webPoster1.png");
    struct stat st {};
    ASSERT_EQ(::stat((files.writablePath() + "bytes.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Files, FailedWriteKeepsTheOldFileAndCleansUp) {
    test::TempDir dir;
    Files files(dir / "w");
    ASSERT_TRUE(files.writeFileAtomically("keep.txt", std::string_view("old")));
    // A folder in the way: the rename fails after the data was written to the temporary.
    fs::create_directories(files.writablePath() + "folder/inside");
    EXPECT_FALSE(files.writeFileAtomically("folder", std::string_view("new")));
    // A folder that cannot be created.
    EXPECT_FALSE(files.writeFileAtomically("keep.txt/child", std::string_view("new")));
    EXPECT_EQ(contentOf(files.readFile(files.writablePath() + "keep.txt")), "old");
    std::vector<std::string> names;
    for (const auto& f : files.listWritable()) names.push_back(f.name);
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
}

}  // namespace

// Only regular files are written over: a link, a folder, a FIFO or a device at the name is
// refused with the reason, and what the link points to is untouched.
TEST(Files, AtomicWriteReplacesOnlyRegularFiles) {
    test::TempDir dir;
    put(dir / "outside.txt", "precious");
    fs::create_symlink(dir / "outside.txt", dir / "link.json");
    fs::create_directories(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c :
         {Case{dir / "link.json", "a symbolic link"}, Case{dir / "folder.json", "a directory"},
          Case{dir / "pipe.json", "a FIFO"}, Case{"/dev/null", "a device"}}) {
        SCOPED_TRACE(c.path);
        std::string error;
        const std::string_view text = "{}";
        EXPECT_FALSE(eng::writeFileAtomically(
            c.path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(contentOf(eng::readRegularFile(dir / "outside.txt", 100, error)), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"folder.json", "link.json", "outside.txt", "pipe.json"}))
        << "no temporary left";
}

// Removing takes a file or a link (not what it points to) out of the writable directory, is
// done when nothing is there, and leaves anything else, and names that escape, alone.
TEST(Files, RemovingTakesOnlyFilesAndLinksOutOfTheWritableDirectory) {
    test::TempDir dir;
    put(dir / "outside.txt", "precious");
    Files files(dir / "w");
    put(dir / "w/poster.png", "p");
    put(dir / "w/sub/poster.png", "p");
    fs::create_symlink(dir / "outside.txt", dir / "w/link.png");
    fs::create_directories(dir / "w/folder.png");
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"poster.png", true},     {"sub/poster.png", true},
        {"missing.png", true},    {"link.png", true},
        {"folder.png", false},    {"../outside.txt", false},
        {"/etc/hostname", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.removeFromWritable(c.name), c.removed);
    }
    EXPECT_FALSE(fs::exists(dir / "w/poster.png"));
    EXPECT_FALSE(fs::exists(dir / "w/sub/poster.png"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "w/link.png")));
    EXPECT_TRUE(fs::is_directory(dir / "w/folder.png"));
    std::string error;
    EXPECT_EQ(contentOf(eng::readRegularFile(dir / "outside.txt", 100, error)), "precious");
}

// Reading says what stands under a name and never opens a FIFO or a device for reading.
// A run's scratch folder (its temporary data folder) is matched by whole path components, and
// what is written there, files and the store alike, is written and read back as anywhere else.
TEST(Files, TheScratchFolderIsMatchedByComponentsAndItsFilesAndStoreWorkAsElsewhere) {
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"/tmp/run-1", "/tmp/run-1/store.db", true},
        {"/tmp/run-1/", "/tmp/run-1/files/snapshot.jpg", true},
        {"/tmp/run-1", "/tmp/run-1", false},
        {"/tmp/run-1", "/tmp/run-10/store.db", false},
        {"/tmp/run-1", "/tmp/run-", false},
        {"/tmp/run-1", "tmp/run-1/store.db", false},
        {"", "/tmp/run-1/store.db", false},
        {"run-1", "run-1/store.db", false},  // only an absolute folder counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.path);
        eng::setScratchFolder(c.folder);
        EXPECT_EQ(eng::isInScratchFolder(c.path), c.inside);
    }

    test::TempDir dir;
    eng::setScratchFolder(dir.path());
    const std::string file = dir / "files/bannerFile.json";
    std::filesystem::create_directories(dir / "files");
    ASSERT_TRUE(eng::isInScratchFolder(file));
    const std::vector<std::uint8_t> bytes = {'{', '}'};
    ASSERT_TRUE(eng::writeFileAtomically(file, bytes));
    std::string error;
    EXPECT_EQ(eng::readRegularFile(file, 16, error), bytes) << error;
    {
        auto store = eng::SqliteStore::open(dir / "store.db");
        ASSERT_TRUE(store->isPersistent()) << store->problem();
        store->setInt("getPosterTurnIndex", 3);
    }
    EXPECT_EQ(eng::SqliteStore::open(dir / "store.db")->getInt("getPosterTurnIndex"), 3);
    eng::setScratchFolder({});
}

TEST(Files, ReadsOnlyRegularFilesWithinTheirLimit) {
    test::TempDir dir;
    put(dir / "assets/small.txt", "0123456789");
    fs::create_directories(dir / "assets/folder.png");
    ASSERT_EQ(::mkfifo((dir / "assets/pipe.png").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "assets/zero.png");
    struct Case {
        std::string path;
        std::uint64_t limit;
        const char* error;  // "" reads
    };
    for (const Case& c : {Case{dir / "assets/small.txt", 10, ""},
                          Case{dir / "assets/small.txt", 9, "over the limit"},
                          Case{dir / "assets/folder.png", 100, "a directory"},
                          Case{dir / "assets/pipe.png", 100, "a FIFO"},
                          Case{dir / "assets/zero.png", 100, "a device"},
                          Case{dir / "assets/none.png", 100, "No such file"}}) {
        SCOPED_TRACE(c.path + " " + c.error);
        std::string error;
        const auto bytes = eng::readRegularFile(c.path, c.limit, error);
        EXPECT_EQ(bytes.has_value(), *c.error == '\0');
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // locate() finds what is there, whatever it is, and looks nowhere but the asset folders
    // and the writable directory.
    Files files(dir / "w", {dir / "assets"});
    put(dir / "w/poster.png", "p");
    EXPECT_EQ(files.locate("folder.png"), dir / "assets/folder.png");
    EXPECT_EQ(files.locate("poster.png"), dir / "w/poster.png");
    EXPECT_EQ(files.locate("small.txt"), dir / "assets/small.txt");
    EXPECT_EQ(files.locate("CMakeCache.txt"), "");
    EXPECT_EQ(files.locate("../assets/small.txt"), "");
    EXPECT_FALSE(files.readFile("pipe.png").has_value());
}

// A name written inside a folder stays inside it: its folders are made as needed, and a link,
// a file or a ".." on the way is refused without anything being made or written elsewhere. The
// folder itself may be reached through a link (the caller named it).
TEST(Files, AWriteInsideAFolderNeverLeavesIt) {
    test::TempDir dir;
    const std::string out = dir / "out";
    put(out + "/file.txt", "f");
    put(dir / "elsewhere/target.txt", "precious");
    fs::create_symlink(dir / "elsewhere", out + "/link");
    fs::create_symlink(dir / "elsewhere/target.txt", out + "/filelink.txt");
    fs::create_symlink(out, dir / "out-link");
    struct Case {
        std::string folder;
        const char* name;
        const char* error;  // "" writes
    };
    for (const Case& c : {Case{out, "a/b/c.txt", ""}, Case{out, "./d//e.txt", ""},
                          Case{dir / "out-link", "f.txt", ""},
                          Case{out, "link/x.txt", "link is a symbolic link, not a folder"},
                          Case{out, "link/sub/x.txt", "link is a symbolic link, not a folder"},
                          Case{out, "filelink.txt", "a symbolic link"},
                          Case{out, "file.txt/x.txt", "file.txt is a file, not a folder"},
                          Case{out, "a/../../x.txt", "outside"}, Case{out, "/tmp/x.txt", "outside"},
                          Case{out, "", "outside"}}) {
        SCOPED_TRACE(c.folder + " " + c.name);
        std::string error;
        const std::vector<std::uint8_t> bytes = {'o', 'k'};
        EXPECT_EQ(eng::writeFileInFolder(c.folder, c.name, bytes, &error), *c.error == '\0');
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (*c.error == '\0') {
            EXPECT_EQ(contentOf(eng::readRegularFile(c.folder + "/" + c.name, 10, error)), "ok");
        }
    }
    std::vector<std::string> away;
    for (const auto& e : fs::directory_iterator(dir / "elsewhere"))
        away.push_back(e.path().filename().string());
    EXPECT_EQ(away, std::vector<std::string>{"target.txt"}) << "something was made elsewhere";
    std::string error;
    EXPECT_EQ(contentOf(eng::readRegularFile(dir / "elsewhere/target.txt", 100, error)),
              "precious");
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
}

// A write killed on its way leaves its temporary; the next writer into that folder (a write
// inside it, the file service of the writable directory) removes those nobody holds, and only
// those: a live writer's (locked), a link or a name of another shape stays.
TEST(Files, TheNextWriterIntoAFolderSweepsWhatKilledWritersLeft) {
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "the writable directory" : "a write inside a folder");
        test::TempDir dir;
        const std::string out = dir / "out";
        for (const char* name : {"x.png.tmp-abc123", "dump.json.tmp-Q1w2E3", "live.png.tmp-zzzzzz",
                                 "notes.tmp", "short.png.tmp-abc12", ".tmp-abcdef"})
            put(out + "/" + name, "left");
        put(dir / "elsewhere.txt", "precious");
        fs::create_symlink(dir / "elsewhere.txt", out + "/link.png.tmp-lnk123");
        // A writer of another process still at work holds its temporary.
        const int live = ::open((out + "/live.png.tmp-zzzzzz").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(live, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(live, F_OFD_SETLK, &lock), 0);
        if (service) {
            const Files files(out);
        } else {
            const std::vector<std::uint8_t> bytes = {'o', 'k'};
            ASSERT_TRUE(eng::writeFileInFolder(out, "new.png", bytes));
        }
        ::close(live);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        std::vector<std::string> kept = {".tmp-abcdef", "link.png.tmp-lnk123",
                                         "live.png.tmp-zzzzzz", "notes.tmp", "short.png.tmp-abc12"};
        if (!service) kept.push_back("new.png");
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(names, kept);
        std::string error;
        EXPECT_EQ(contentOf(eng::readRegularFile(dir / "elsewhere.txt", 100, error)), "precious");
    }
}

// A process ended by a signal in the middle of a write: its handler removes the temporary of
// the write under way (the table it reads takes no lock and allocates nothing), and the
// process then ends by that signal with nothing left beside the file.
TEST(Files, ASignalHandlerRemovesTheTemporariesOfWritesUnderWay) {
    test::TempDir dir;
    const std::string file = dir / "big.bin";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction action {};
        action.sa_handler = [](int sig) {
            eng::removeTemporariesInFlight();
            ::signal(sig, SIG_DFL);
            ::raise(sig);
        };
        ::sigaction(SIGTERM, &action, nullptr);
        // The writer leaves the signal to this thread, as the runner's writers leave it to
        // the thread that waits for it.
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
        std::thread([&file] {
            const std::vector<std::uint8_t> bytes(32u << 20, 'x');
            for (;;)
                (void)eng::writeFileAtomically(file, bytes, nullptr, eng::Durability::Unsynced);
        }).detach();
        ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
        for (;;) ::pause();
    }
    const auto temporaries = [&dir] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            n += e.path().filename().string().find(".tmp-") != std::string::npos;
        return n;
    };
    const auto start = std::chrono::steady_clock::now();
    while (temporaries() == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(temporaries(), 1) << "the writer never wrote";
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(temporaries(), 0);
}

// The listing stays inside the data folder: a writable directory that is a link, or a link
// inside it, is not followed.
TEST(Files, ListingFollowsNoLinks) {
    test::TempDir dir;
    put(dir / "elsewhere/secret.txt", "s");
    put(dir / "data/files/own.txt", "o");
    fs::create_symlink(dir / "elsewhere/secret.txt", dir / "data/files/link.txt");
    fs::create_symlink(dir / "elsewhere", dir / "data/files/dir-link");
    std::vector<std::string> names;
    for (const auto& f : Files(dir / "data/files").listWritable()) names.push_back(f.name);
    EXPECT_EQ(names, std::vector<std::string>{"own.txt"});

    fs::create_symlink(dir / "elsewhere", dir / "data/linked");
    EXPECT_TRUE(Files(dir / "data/linked").listWritable().empty());
}
