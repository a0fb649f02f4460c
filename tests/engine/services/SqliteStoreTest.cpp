// SqliteStore: defaults and type rules, persistence across reopening, recovery from a damaged
// or unusable file, concurrent writers, and a writer process killed at random moments.
#include "engine/services/SqliteStore.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "StoreCrashPattern.hpp"
#include "engine/base/Log.hpp"
#include "support/KillAtRandom.hpp"
#include "support/TempDir.hpp"

namespace {

using eng::KeyValueStore;
using eng::SqliteStore;
using Type = KeyValueStore::Type;

// Collects engine log lines for the life of the object.
class LogCapture {
public:
    LogCapture() {
        m_previous = eng::setLogSink([this](std::string_view tag, std::string_view text) {
            m_lines.push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~LogCapture() { eng::setLogSink(std::move(m_previous)); }
    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

private:
    eng::LogSink m_previous;
    std::vector<std::string> m_lines;
};

void set(KeyValueStore& s, const std::string& key, Type type) {
    switch (type) {
        case Type::Bool:
            s.setBool(key, true);
            break;
        case Type::Int:
            s.setInt(key, 42);
            break;
        case Type::String:
            s.setString(key, "text");
            break;
    }
}

std::string sqlitePragma(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out = "(cannot open)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        out = "(no answer)";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// A key reads back only through the getter of its own type; the others give the defaults.
TEST(SqliteStore, ReadsOnlyThroughTheKeysOwnType) {
    test::TempDir dir;
    auto store = SqliteStore::open(dir / "store.db");
    ASSERT_TRUE(store->isPersistent());
    EXPECT_FALSE(store->getBool("missing"));
    EXPECT_EQ(store->getInt("missing"), 0);
    EXPECT_EQ(store->getString("missing"), "");
    EXPECT_FALSE(store->contains("missing"));

    for (Type written : {Type::Bool, Type::Int, Type::String}) {
        SCOPED_TRACE(static_cast<int>(written));
        set(*store, "k", written);
        EXPECT_EQ(store->getBool("k"), written == Type::Bool);
        EXPECT_EQ(store->getInt("k"), written == Type::Int ? 42 : 0);
        EXPECT_EQ(store->getString("k"), written == Type::String ? "text" : "");
        EXPECT_TRUE(store->contains("k"));
    }
    // What was read before a write or a removal does not outlive it.
    store->remove("k");
    EXPECT_FALSE(store->contains("k"));
    store->setBool("missing", true);
    EXPECT_TRUE(store->getBool("missing"));
    // Values that look like other types stay what they were written as.
    store->setString("s", "1");
    store->setInt("zero", 0);
    EXPECT_FALSE(store->getBool("s"));
    EXPECT_EQ(store->getInt("s"), 0);
    EXPECT_TRUE(store->contains("zero"));
    EXPECT_EQ(store->getString("zero"), "");
}

TEST(SqliteStore, ValuesAndRemovalsSurviveReopening) {
    test::TempDir dir;
    const std::string path = dir / "data/store.db";  // the folder is created
    const std::string longText(100000, 'y');
    {
        auto store = SqliteStore::open(path);
        ASSERT_TRUE(store->isPersistent());
        store->setBool("isSound", true);
        store->setBool("off", false);
        store->setInt("max", INT_MAX);
        store->setInt("min", INT_MIN);
        store->setString("webPosterGameLink1", "https://example.invalid/app?id=1&x=\"'; DROP");
        store->setString("utf8", "ünïcødé 🎀");
        store->setString("empty", "");
        store->setString("long", longText);
        store->setInt("gone", 5);
        store->remove("gone");
        store->remove("never-there");
    }
    EXPECT_EQ(sqlitePragma(path, "PRAGMA journal_mode"), "wal");

    auto store = SqliteStore::open(path);
    EXPECT_TRUE(store->getBool("isSound"));
    EXPECT_FALSE(store->getBool("off"));
    EXPECT_TRUE(store->contains("off"));
    EXPECT_EQ(store->getInt("max"), INT_MAX);
    EXPECT_EQ(store->getInt("min"), INT_MIN);
    EXPECT_EQ(store->getString("webPosterGameLink1"),
              "https://example.invalid/app?id=1&x=\"'; DROP");
    EXPECT_EQ(store->getString("utf8"), "ünïcødé 🎀");
    EXPECT_EQ(store->getString("long"), longText);
    EXPECT_TRUE(store->contains("empty"));
    EXPECT_FALSE(store->contains("gone"));

    const auto entries = store->entries();
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"empty", "isSound", "long", "max", "min", "off",
                                              "utf8", "webPosterGameLink1"}));
    EXPECT_EQ(entries[1].type, Type::Bool);
    EXPECT_EQ(entries[1].text, "true");
    EXPECT_EQ(entries[4].type, Type::Int);
    EXPECT_EQ(entries[4].text, std::to_string(INT_MIN));
}

// A file that is not a store is kept aside (for a look later) and a fresh store takes its place;
// earlier copies are kept as they are, however many there are.
TEST(SqliteStore, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> apply;
        int earlierCopies = 0;  // .corrupt-1 ... .corrupt-N there already
    };
    const std::vector<Damage> damages = {
        {"garbage", [](const std::string& p) { std::ofstream(p) << "this is not a database"; }},
        {"empty-header", [](const std::string& p) { std::ofstream(p) << std::string(4096, '\0'); }},
        {"truncated",
         [](const std::string& p) {
             {
                 auto s = SqliteStore::open(p);
                 for (int i = 0; i < 200; ++i)
                     s->setString(std::string("k").append(std::to_string(i)),
                                  std::string(500, 'z'));
             }
             std::filesystem::resize_file(p, 5000);
         }},
        {"foreign-table",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE kv (a INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"garbage-after-999-copies",
         [](const std::string& p) { std::ofstream(p) << "this is not a database"; }, 999},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        test::TempDir dir;
        const std::string path = dir / "store.db";
        const auto copy = [&path](int n) { return path + ".corrupt-" + std::to_string(n); };
        for (int n = 1; n <= d.earlierCopies; ++n) std::ofstream(copy(n)) << "copy " << n;
        d.apply(path);
        LogCapture log;
        {
            auto store = SqliteStore::open(path);
            ASSERT_TRUE(store->isPersistent());
            EXPECT_FALSE(store->contains("k1"));
            store->setInt("getPosterTurnIndex", 3);
        }
        EXPECT_TRUE(std::filesystem::exists(copy(d.earlierCopies + 1)));
        for (int n = 1; n <= d.earlierCopies; ++n) {
            std::ifstream in(copy(n));
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            ASSERT_EQ(text, "copy " + std::to_string(n)) << "an earlier copy was replaced";
        }
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines().back().find("moved it to"), std::string::npos) << log.lines().back();
        EXPECT_EQ(SqliteStore::open(path)->getInt("getPosterTurnIndex"), 3);
        EXPECT_EQ(sqlitePragma(path, "PRAGMA integrity_check"), "ok");
    }
}

// What stands at the store's name is not a file of the data folder: a folder, or a link (to a
// store elsewhere or to nothing), which is not followed. Values live in memory for the run and
// nothing is read, made or moved through the name.
TEST(SqliteStore, UnusableLocationKeepsValuesInMemoryForTheRun) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> place;
        const char* problem;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& d) { fs::create_directories(d + "/data/store.db"); },
         "store.db"},
        {"a link to a store elsewhere",
         [](const std::string& d) {
             SqliteStore::open(d + "/elsewhere/store.db")->setBool("isSound", false);
             fs::create_directories(d + "/data");
             fs::create_symlink(d + "/elsewhere/store.db", d + "/data/store.db");
         },
         "store.db is a symbolic link"},
        {"a link to nothing",
         [](const std::string& d) {
             fs::create_directories(d + "/data");
             fs::create_directories(d + "/elsewhere");
             fs::create_symlink(d + "/elsewhere/store.db", d + "/data/store.db");
         },
         "store.db is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        c.place(dir.path());
        const auto elsewhere = [&dir] {
            std::set<std::string> names;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir / "elsewhere", ec))
                names.insert(e.path().filename().string());
            return names;
        };
        const std::set<std::string> before = elsewhere();
        const fs::file_type placed = fs::symlink_status(dir / "data/store.db").type();
        LogCapture log;
        {
            auto store = SqliteStore::open(dir / "data/store.db");
            EXPECT_EQ(store->mode(), SqliteStore::Mode::Memory);
            EXPECT_NE(store->problem().find(c.problem), std::string::npos) << store->problem();
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_FALSE(store->contains("isSound")) << "read through the link";
            store->setBool("isSound", true);
            EXPECT_TRUE(store->getBool("isSound"));
        }
        EXPECT_EQ(fs::symlink_status(dir / "data/store.db").type(), placed);
        EXPECT_EQ(elsewhere(), before) << "a file was made or removed beside the link's target";
        EXPECT_FALSE(fs::exists(dir / "data/store.db.corrupt-1")) << "something was moved aside";
        EXPECT_FALSE(fs::exists(dir / "data/store.db-wal"));
        if (before.count("store.db")) {
            EXPECT_TRUE(SqliteStore::open(dir / "elsewhere/store.db")->contains("isSound"));
            EXPECT_FALSE(SqliteStore::open(dir / "elsewhere/store.db")->getBool("isSound"));
        }
    }
}

// A link at a journal's name is not followed either: the store's own file is read as it is,
// and its values hold for the run.
TEST(SqliteStore, ALinkAtAJournalsNameLeavesTheFileReadAsItIs) {
    namespace fs = std::filesystem;
    for (const char* journal : {"store.db-wal", "store.db-shm"}) {
        SCOPED_TRACE(journal);
        test::TempDir dir;
        const std::string path = dir / "store.db";
        SqliteStore::open(path)->setInt("getPosterTurnIndex", 4);
        fs::create_directories(dir / "elsewhere");
        fs::create_symlink(dir / "elsewhere/journal", dir / journal);
        {
            LogCapture log;
            auto store = SqliteStore::open(path);
            EXPECT_EQ(store->mode(), SqliteStore::Mode::ReadOnly);
            EXPECT_NE(store->problem().find(std::string(journal) + " is a symbolic link"),
                      std::string::npos)
                << store->problem();
            EXPECT_EQ(store->getInt("getPosterTurnIndex"), 4);
            store->setInt("getPosterTurnIndex", 5);
        }
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "written through the link";
        EXPECT_TRUE(fs::is_symlink(dir / journal));
        fs::remove(dir / journal);
        EXPECT_EQ(SqliteStore::open(path)->getInt("getPosterTurnIndex"), 4);
    }
}

// Runs `check` as a user who cannot write the folder: in a child that gives up root when the
// tests run as root (root writes anywhere), else here. `check` returns what went wrong, "" for
// nothing.
std::string asUnprivilegedUser(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string failed = "cannot drop root";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            failed = check();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], failed.data(), failed.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string failed;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        failed.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child died: " + std::to_string(status);
    return failed;
}

// A store that can be read but not written keeps the player's values for the run: one log
// line when it opens, one per write, and the file as it was.
TEST(SqliteStore, AFileThatCannotBeWrittenKeepsItsValuesForTheRun) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> block;
        std::function<void(const std::string& dir)> unblock;
        bool unprivileged = false;  // root writes anywhere: the check runs as another user
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"a folder in the way of the journal",
         [](const std::string& d) { fs::create_directory(d + "/store.db-wal"); },
         [](const std::string& d) { fs::remove(d + "/store.db-wal"); }},
        {"a folder in the way of the shared memory",
         [](const std::string& d) { fs::create_directory(d + "/store.db-shm"); },
         [](const std::string& d) { fs::remove(d + "/store.db-shm"); }},
        {"a read-only folder and file",
         [](const std::string& d) {
             fs::permissions(d + "/store.db", fs::perms(0444));
             fs::permissions(d, fs::perms(0555));
         },
         [](const std::string& d) {
             fs::permissions(d, fs::perms(0755));
             fs::permissions(d + "/store.db", fs::perms(0644));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "store.db";
        {
            auto store = SqliteStore::open(path);
            store->setBool("isSound", false);
            store->setBool("isFirstTime", true);
            store->setInt("getPosterTurnIndex", 4);
        }
        c.block(dir.path());
        const auto check = [&]() -> std::string {
            LogCapture log;
            auto store = SqliteStore::open(path);
            if (store->mode() != SqliteStore::Mode::ReadOnly) return "not opened read-only";
            if (store->getInt("getPosterTurnIndex") != 4 || !store->contains("isSound") ||
                store->getBool("isSound"))
                return "the values were not kept";
            if (log.lines().size() != 1) return "not one line on opening";
            store->setBool("isSound", true);
            if (!store->getBool("isSound")) return "a write does not hold for the run";
            if (log.lines().size() != 2) return "not one line for the write";
            if (log.lines()[1].find("isSound") == std::string::npos) return log.lines()[1];
            return {};
        };
        const std::string failed = c.unprivileged ? asUnprivilegedUser(check) : check();
        EXPECT_EQ(failed, "");
        c.unblock(dir.path());
        auto store = SqliteStore::open(path);
        EXPECT_TRUE(store->isPersistent());
        EXPECT_FALSE(store->getBool("isSound")) << "the file was changed";
        EXPECT_EQ(store->getInt("getPosterTurnIndex"), 4);
        EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1")) << "a good file was moved";
    }
}

// Another process holds the write lock: the store still opens with its values, a write
// returns at once (the old 2 s wait stalled the frame), reads see it, one log line says it
// waits, and it reaches the file once the lock is released.
TEST(SqliteStore, ALockHeldByAnotherProcessStallsNoWrite) {
    test::TempDir dir;
    const std::string path = dir / "store.db";
    SqliteStore::open(path)->setInt("getPosterTurnIndex", 4);
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The other process: takes the write lock, says so, holds it until told.
        sqlite3* db = nullptr;
        char c = 'x';
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
            c = 'L';
        [[maybe_unused]] ssize_t n = ::write(fromChild[1], &c, 1);
        n = ::read(toChild[0], &c, 1);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'L') << "the other process did not get the lock";

    LogCapture log;
    auto store = SqliteStore::open(path);
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->getInt("getPosterTurnIndex"), 4);
    EXPECT_TRUE(log.lines().empty());
    const auto start = std::chrono::steady_clock::now();
    store->setBool("isSound", false);
    store->setInt("getPosterTurnIndex", 5);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "a write waited for the lock";
    EXPECT_TRUE(store->contains("isSound"));
    EXPECT_EQ(store->getInt("getPosterTurnIndex"), 5);
    EXPECT_EQ(store->entries().size(), 2u);
    ASSERT_EQ(log.lines().size(), 2u);  // one per write
    EXPECT_NE(log.lines()[0].find("locked by another process"), std::string::npos)
        << log.lines()[0];
    EXPECT_EQ(store->unsavedWrites(), 2u);

    [[maybe_unused]] const ssize_t n = ::write(toChild[1], "g", 1);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    EXPECT_TRUE(store->waitUntilSaved(std::chrono::seconds(20)));
    auto again = SqliteStore::open(path);
    EXPECT_TRUE(again->contains("isSound"));
    EXPECT_EQ(again->getInt("getPosterTurnIndex"), 5);
    EXPECT_EQ(log.lines().size(), 2u) << "saving in the background logs nothing";
}

// Writes the file refuses (a trigger that aborts them) are kept for the run and counted when
// saving ends, said once; the file keeps what it had.
TEST(SqliteStore, WritesThatNeverReachTheFileAreCountedWhenSavingEnds) {
    test::TempDir dir;
    const std::string path = dir / "store.db";
    SqliteStore::open(path)->setInt("getPosterTurnIndex", 4);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER no_insert BEFORE INSERT ON kv BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END; "
                               "CREATE TRIGGER no_update BEFORE UPDATE ON kv BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    LogCapture log;
    {
        auto store = SqliteStore::open(path);
        ASSERT_TRUE(store->isPersistent());
        store->setBool("isSound", false);
        store->setInt("getPosterTurnIndex", 5);
        EXPECT_EQ(store->getInt("getPosterTurnIndex"), 5);
        std::string report;
        EXPECT_EQ(store->finishSaving(&report), 2u);
        EXPECT_NE(report.find("2 setting(s) could not be saved to " + path), std::string::npos)
            << report;
        EXPECT_NE(report.find("refused"), std::string::npos) << report;
        EXPECT_EQ(store->getInt("getPosterTurnIndex"), 5) << "the run's value is kept";
    }
    const auto said = std::count_if(log.lines().begin(), log.lines().end(), [](const auto& l) {
        return l.find("could not be saved") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(SqliteStore::open(path)->getInt("getPosterTurnIndex"), 4);
}

// The host's reward callback may write from its own thread while the game writes.
TEST(SqliteStore, ConcurrentWritersLoseNothing) {
    test::TempDir dir;
    auto store = SqliteStore::open(dir / "store.db");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                std::string key = "t";  // appended: "t" + ... trips g++ 12's -Wrestrict at -O3
                key += std::to_string(t) + "-" + std::to_string(i);
                store->setInt(key, i);
                (void)store->getInt("t0-0");
            }
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(store->entries().size(), 200u);
    EXPECT_EQ(store->getInt("t3-49"), 49);
}

#ifdef STORE_CRASH_WRITER

// Which round each key shows; nullopt when the state matches no round near `round`.
std::optional<std::vector<int>> roundsSeen(const std::map<std::string, KeyValueStore::Entry>& all,
                                           int round) {
    std::vector<int> seen;
    for (int k = 0; k < test::crash::kKeys; ++k) {
        const auto it = all.find(test::crash::keyName(k));
        std::optional<int> match;
        for (int r : {round + 1, round}) {
            const auto want = test::crash::expected(k, r);
            const bool same = want ? (it != all.end() && it->second.type == want->type &&
                                      it->second.text == want->text)
                                   : it == all.end();
            if (same) {
                match = r;
                break;
            }
        }
        if (!match) return std::nullopt;
        seen.push_back(*match);
    }
    return seen;
}

// Kills a writer hundreds of times at random moments (while it opens, recovers or writes) and
// checks after each kill that the database is intact and every key holds either the value of
// the last finished round or the one of the round being written, in write order.
TEST(SqliteStore, KilledWriterLeavesEveryKeyAtItsOldOrNewValue) {
    test::TempDir dir;
    const std::string db = dir / "store.db";
    int kills = 0, midRound = 0, lastRound = 0;
    const auto check = [&](int kill) {
        ASSERT_EQ(sqlitePragma(db, "PRAGMA integrity_check"), "ok") << "after kill " << kill;
        auto store = SqliteStore::open(db);
        const int round = store->getInt(test::crash::kRoundKey);
        ASSERT_GE(round, lastRound) << "a finished round was lost";
        lastRound = round;
        std::map<std::string, KeyValueStore::Entry> all;
        for (auto& e : store->entries()) all.emplace(e.key, e);
        const auto seen = roundsSeen(all, round);
        ASSERT_TRUE(seen.has_value()) << "a key holds a value of no nearby round, kill " << kill;
        // Keys are written in order, so the new round is a prefix of them.
        ASSERT_TRUE(std::is_sorted(seen->begin(), seen->end(), std::greater<>()));
        if (seen->front() == round + 1 && seen->back() == round) ++midRound;
    };
    // 300 kills or 15 s, whichever comes first; a loaded machine (sanitizers on two cores)
    // goes on past 15 s until it has the 100 kills the checks below need. The first kills of a
    // run land while the writer opens (or recovers) the store.
    const test::KillSchedule schedule{20240611,
                                      300,
                                      100,
                                      std::chrono::seconds(15),
                                      std::chrono::seconds(120),
                                      std::chrono::milliseconds(5000),
                                      std::chrono::microseconds(6000)};
    const auto writer = [&](int) { return std::vector<std::string>{STORE_CRASH_WRITER, db}; };
    ASSERT_NO_FATAL_FAILURE(kills = test::killAtRandom(schedule, writer, check));
    EXPECT_GE(kills, 100);
    EXPECT_GT(lastRound, 0) << "the writer never finished a round";
    EXPECT_GT(midRound, 0) << "no kill landed in the middle of a round";
    EXPECT_FALSE(std::filesystem::exists(db + ".corrupt-1"));
    RecordProperty("kills", kills);
    RecordProperty("killsMidRound", midRound);
}

#endif

}  // namespace
