// Files: search order, names that must not escape their folder, atomic replacement and its
// failure path, and the listing of the writable directory.
#include "engine/services/Files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempDir.hpp"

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
