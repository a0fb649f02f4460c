// SqliteStore: the schema, the opening sequence with its recovery, and one prepared statement
// per operation. Each write is a single autocommit statement, so SQLite's WAL commit gives the
// old-or-new guarantee per key without transactions of our own. Writes that cannot reach the
// file at once wait in a map that reads consult first; the saver thread writes them on a
// connection of its own, so that its waits for a lock never hold the mutex the game's reads
// take.
#include "engine/services/SqliteStore.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/base/Log.hpp"
#include "engine/services/Files.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "store";

// Opening runs before the first frame and may wait for another process a little.
constexpr int kOpenBusyMs = 1000;
// A write inside a frame waits no longer than this for another process's lock; past it the
// write is kept and saved in the background.
constexpr int kWriteBusyMs = 20;
constexpr int kSaverBusyMs = 250;
constexpr auto kSaverFirstDelay = std::chrono::milliseconds(50);
constexpr auto kSaverLongestDelay = std::chrono::milliseconds(2000);
// On closing, what still waits for a lock gets this long.
constexpr int kCloseBusyMs = 1000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "value ANY) STRICT";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM kv WHERE key = ?1";

enum TypeCode : int { kBoolCode = 0, kIntCode = 1, kStringCode = 2 };

int codeOf(KeyValueStore::Type type) {
    switch (type) {
        case KeyValueStore::Type::Bool:
            return kBoolCode;
        case KeyValueStore::Type::Int:
            return kIntCode;
        case KeyValueStore::Type::String:
            return kStringCode;
    }
    return kStringCode;
}

enum class OpenResult { Ok, Broken, Unavailable };

// Codes that mean the file's content is bad, as opposed to the file being out of reach
// (permissions, a full disk, another process holding a lock): only the former is moved aside.
bool isBrokenFile(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_ERROR || primary == SQLITE_SCHEMA;
}

bool exec(sqlite3* db, const char* sql, int* code) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    *code = rc;
    return rc == SQLITE_OK;
}

// A pragma that answers one text row (journal_mode, quick_check).
std::string pragmaText(sqlite3* db, const char* sql, int* code) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    *code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (*code == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (const unsigned char* text = sqlite3_column_text(stmt, 0))
                out = reinterpret_cast<const char*>(text);
            *code = SQLITE_OK;
        } else {
            *code = rc;
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

bool existsAtAll(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Renames `from` to `to` unless `to` exists: renameat2's no-replace, or a hard link and an
// unlink where the file system lacks it. 0, or the errno (EEXIST when `to` is taken).
int renameWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(__EMSCRIPTEN__)
    // The browser's file system has neither; the page is the one process that owns its files,
    // so nothing can take `to` between the look and the rename.
    if (existsAtAll(to)) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
#endif
}

// Every damaged store is kept: a copy of an earlier one is never renamed over, and past this
// many copies (a folder nobody looks after) the store is left where it is instead.
constexpr int kMaxDamagedCopies = 100000;

// Moves the damaged store at `path` to the first free `.corrupt-N` (with its journal, which a
// fresh store must not replay). False, with the reason, when it cannot be moved: then it stays
// where it is, untouched.
bool moveAside(const std::string& path, std::string& reason) {
    std::string target;
    int err = EEXIST;
    for (int n = 1; n <= kMaxDamagedCopies && err == EEXIST; ++n) {
        target = path + ".corrupt-" + std::to_string(n);
        // A journal left by someone under the copy's name would be taken as the copy's.
        err = existsAtAll(target + "-wal") ? EEXIST : renameWithoutReplacing(path, target);
    }
    if (err != 0) {
        reason = "the file is damaged and cannot be moved aside: ";
        reason += err == EEXIST ? format("%d damaged copies are kept already", kMaxDamagedCopies)
                                : errorText(err);
        logf(kTag, "the store %s was damaged and is left as it is: %s", path.c_str(),
             reason.c_str());
        return false;
    }
    std::error_code ignored;
    if (existsAtAll(path + "-wal") && renameWithoutReplacing(path + "-wal", target + "-wal") != 0)
        fs::remove(path + "-wal", ignored);
    fs::remove(path + "-shm", ignored);
    logf(kTag, "the store %s was damaged; moved it to %s and started a fresh one", path.c_str(),
         target.c_str());
    return true;
}

// The store opens its files as every other writer does, never through a link (SQLite's
// no-follow), so that a link planted in the data folder cannot lead it to read or create files
// elsewhere. Which of the store's files is a link: 0 none, 1 the store itself, 2 a journal.
int linkAmong(const std::string& path, std::string& reason) {
    int which = 1;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        const std::string name = path + suffix;
        if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            reason =
                fs::path(name).filename().string() + " is a symbolic link, which is not followed";
            return which;
        }
        which = 2;
    }
    return 0;
}

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `path` with its folder resolved: SQLite's no-follow refuses a link anywhere in the name, and
// a data folder reached through a link of the player's own (a home folder elsewhere) is theirs
// to choose. Only the names inside the folder must not be links.
std::string resolvedFolderOf(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    const fs::path folder = fs::canonical(p.has_parent_path() ? p.parent_path() : ".", ec);
    return ec ? path : (folder / p.filename()).string();
}

// A file name as an SQLite URI ("file:" and the path with everything but plain characters
// percent-encoded), so that query parameters can follow it.
std::string uriFor(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += format("%%%02X", c);
        }
    }
    return uri + "?" + query;
}

std::string errorOf(sqlite3* db, int code) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string openPath = resolvedFolderOf(path);

    // Read and write; `reason` says why not when the answer is Unavailable.
    auto attempt = [&path, &openPath](std::unique_ptr<SqliteStore>& out,
                                      std::string& reason) -> OpenResult {
        out.reset(new SqliteStore());
        out->m_path = path;
        out->m_openPath = openPath;
        int rc = sqlite3_open_v2(openPath.c_str(), &out->m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        const auto unavailable = [&](int code) {
            reason = errorOf(out->m_db, code);
            return isBrokenFile(code) ? OpenResult::Broken : OpenResult::Unavailable;
        };
        if (rc != SQLITE_OK) return unavailable(rc);
        sqlite3_busy_timeout(out->m_db, kOpenBusyMs);
        // SQLite opens a write-protected file read-only without a word.
        if (sqlite3_db_readonly(out->m_db, "main") == 1) {
            reason = "the file is read-only";
            return OpenResult::Unavailable;
        }
        // FULL: in WAL mode NORMAL may lose the last commits on power loss, and a setting the
        // player just changed must survive that. A store in the scratch folder is gone at the
        // end of the run anyway: nothing of it is synced, its creation included.
        if (!exec(out->m_db, out->synchronousPragma(), &rc)) return unavailable(rc);
        const std::string mode = pragmaText(out->m_db, "PRAGMA journal_mode=WAL", &rc);
        if (rc != SQLITE_OK) return unavailable(rc);
        if (mode != "wal") {
            reason = "no write-ahead journal";
            return OpenResult::Unavailable;
        }
        const std::string check = pragmaText(out->m_db, "PRAGMA quick_check", &rc);
        if (rc != SQLITE_OK && !isBrokenFile(rc)) return unavailable(rc);
        if (rc != SQLITE_OK || check != "ok") return OpenResult::Broken;
        if (!exec(out->m_db, kCreateTable, &rc)) return unavailable(rc);
        // A table of that name with another shape is somebody else's file.
        if (!out->prepare()) return OpenResult::Broken;
        // Without its shared-memory file SQLite falls back to reading only, and says so only
        // at the first write: ask for the write lock now. Another process holding it is no
        // reason to stop writing (the saver waits for it).
        sqlite3_busy_timeout(out->m_db, 0);
        if (!exec(out->m_db, "BEGIN IMMEDIATE", &rc) && !isBusy(rc)) {
            reason = errorOf(out->m_db, rc);
            return OpenResult::Unavailable;
        }
        if (rc == SQLITE_OK) (void)exec(out->m_db, "ROLLBACK", &rc);
        out->m_mode = Mode::Persistent;
        sqlite3_busy_timeout(out->m_db, kWriteBusyMs);
        return OpenResult::Ok;
    };
    // The values of a file that cannot be written. A read-only folder lets SQLite neither
    // create the journal's shared memory nor replay it: then the file is read as it is
    // (immutable), which after a clean close holds every value.
    auto attemptReadOnly = [&path, &openPath](std::unique_ptr<SqliteStore>& out) {
        for (const char* query : {"mode=ro", "immutable=1"}) {
            out.reset(new SqliteStore());
            out->m_path = path;
            out->m_openPath = openPath;
            if (sqlite3_open_v2(uriFor(openPath, query).c_str(), &out->m_db,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                                nullptr) != SQLITE_OK)
                continue;
            sqlite3_busy_timeout(out->m_db, kOpenBusyMs);
            int rc = SQLITE_OK;
            if (exec(out->m_db, "SELECT count(*) FROM kv", &rc) && out->prepare()) {
                sqlite3_busy_timeout(out->m_db, kWriteBusyMs);
                return true;
            }
        }
        out.reset();
        return false;
    };

    std::unique_ptr<SqliteStore> store;
    std::string reason;
    // A link among the journals leaves the store's own file to be read as it is; a link at the
    // store's name leads elsewhere whatever is read through it.
    const int link = linkAmong(openPath, reason);
    OpenResult result = link != 0 ? OpenResult::Unavailable : attempt(store, reason);
    if (result == OpenResult::Broken) {
        store.reset();
        result = moveAside(openPath, reason) ? attempt(store, reason) : OpenResult::Unavailable;
    }
    if (result == OpenResult::Ok) return store;
    if (result == OpenResult::Broken) reason = "the file is damaged";
    store.reset();

    if (link != 1 && isRegularFile(openPath) && attemptReadOnly(store)) {
        store->m_mode = Mode::ReadOnly;
        store->m_problem = path + " cannot be written (" + reason + ")";
        logf(kTag, "%s: its settings are read, and changes hold for this run only",
             store->m_problem.c_str());
        return store;
    }

    store.reset(new SqliteStore());
    store->m_mode = Mode::Memory;
    store->m_problem = path + " cannot be used (" + reason + ")";
    int rc = sqlite3_open(":memory:", &store->m_db);
    if (rc != SQLITE_OK || !exec(store->m_db, kCreateTable, &rc) || !store->prepare()) {
        // Only when SQLite cannot even allocate: reads give defaults and writes log.
        logf(kTag, "cannot create an in-memory store either: %s", sqlite3_errstr(rc));
    }
    logf(kTag, "%s: settings are kept in memory for this run only", store->m_problem.c_str());
    return store;
}

SqliteStore::~SqliteStore() {
    (void)finishSaving();
    for (sqlite3_stmt* stmt : {m_get, m_put, m_del, m_all}) sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

std::size_t SqliteStore::finishSaving(std::string* report) {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_saver.joinable()) m_saver.join();
    std::lock_guard lock(m_mutex);
    if (m_mode != Mode::Persistent || m_unsaved.empty()) return 0;
    sqlite3_busy_timeout(m_db, kCloseBusyMs);
    std::string error;
    const bool saved = saveAll(m_db, m_unsaved, error);
    sqlite3_busy_timeout(m_db, kWriteBusyMs);
    if (saved) {
        m_unsaved.clear();
        m_changed.notify_all();
        return 0;
    }
    const std::string line = format("%zu setting(s) could not be saved to %s: %s", m_unsaved.size(),
                                    m_path.c_str(), error.c_str());
    // Said once for the same writes: the close after a run's end tries again in silence.
    if (m_reported != m_generation) logLine(kTag, line);
    m_reported = m_generation;
    if (report) *report = line;
    return m_unsaved.size();
}

bool SqliteStore::prepare() {
    const auto prep = [this](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) ==
               SQLITE_OK;
    };
    return prep("SELECT type, value FROM kv WHERE key = ?1", &m_get) && prep(kUpsert, &m_put) &&
           prep(kDelete, &m_del) && prep("SELECT key, type, value FROM kv ORDER BY key", &m_all);
}

const char* SqliteStore::synchronousPragma() const {
    return isInScratchFolder(m_path) ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL";
}

SqliteStore::Value SqliteStore::read(std::string_view key) const {
    Value v;
    std::lock_guard lock(m_mutex);
    if (const auto it = m_unsaved.find(key); it != m_unsaved.end()) {
        v.found = !it->second.removed;
        v.type = codeOf(it->second.type);
        v.number = it->second.number;
        v.text = it->second.text;
        return v;
    }
    if (const auto it = m_read.find(key); it != m_read.end()) return it->second;
    if (!m_get) return v;
    sqlite3_bind_text(m_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(m_get);
    if (rc == SQLITE_ROW) {
        v.found = true;
        v.type = sqlite3_column_int(m_get, 0);
        if (v.type == kStringCode) {
            const auto* text = sqlite3_column_text(m_get, 1);
            const int size = sqlite3_column_bytes(m_get, 1);
            if (text)
                v.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
        } else {
            v.number = sqlite3_column_int64(m_get, 1);
        }
    } else if (rc != SQLITE_DONE) {
        logf(kTag, "cannot read %.*s: %s", static_cast<int>(key.size()), key.data(),
             sqlite3_errmsg(m_db));
    }
    sqlite3_reset(m_get);
    // A key read (or found absent) is kept; a failed read is tried again next time.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) m_read.emplace(std::string(key), v);
    sqlite3_clear_bindings(m_get);
    return v;
}

int SqliteStore::writeNow(std::string_view key, const Unsaved& change) {
    sqlite3_stmt* stmt = change.removed ? m_del : m_put;
    if (!stmt) return SQLITE_MISUSE;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (!change.removed) {
        sqlite3_bind_int(stmt, 2, codeOf(change.type));
        if (change.type == Type::String) {
            sqlite3_bind_text(stmt, 3, change.text.data(), static_cast<int>(change.text.size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, 3, change.number);
        }
    }
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

void SqliteStore::keepUnsaved(std::string_view key, Unsaved change) {
    change.generation = ++m_generation;
    m_unsaved.insert_or_assign(std::string(key), std::move(change));
    m_changed.notify_all();
}

void SqliteStore::write(std::string_view key, Unsaved change) {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_read.find(key); it != m_read.end()) m_read.erase(it);
    const int keyLength = static_cast<int>(key.size());
    if (m_mode == Mode::ReadOnly) {
        keepUnsaved(key, std::move(change));
        logf(kTag, "cannot save %.*s: %s; the value holds for this run only", keyLength, key.data(),
             m_problem.c_str());
        return;
    }
    // Earlier writes still wait for a lock: this one queues behind them, so that the saver
    // never writes an older value over a newer one.
    if (m_mode == Mode::Persistent && !m_unsaved.empty()) {
        keepUnsaved(key, std::move(change));
        logf(kTag, "%.*s waits with earlier changes for the store's lock", keyLength, key.data());
        return;
    }
    const int rc = writeNow(key, change);
    if (rc == SQLITE_OK) return;
    if (m_mode != Mode::Persistent) {
        logf(kTag, "cannot store %.*s: %s", keyLength, key.data(), errorOf(m_db, rc).c_str());
        return;
    }
    keepUnsaved(key, std::move(change));
    startSaver();
    if (isBusy(rc)) {
        logf(kTag, "the store is locked by another process: %.*s is saved as soon as it is free",
             keyLength, key.data());
    } else {
        logf(kTag, "cannot save %.*s yet: %s; trying again in the background", keyLength,
             key.data(), errorOf(m_db, rc).c_str());
    }
}

void SqliteStore::startSaver() {
    if (!m_saver.joinable()) m_saver = std::thread([this] { saveLoop(); });
}

bool SqliteStore::saveAll(sqlite3* db, const UnsavedMap& batch, std::string& error) {
    int rc = SQLITE_OK;
    if (!exec(db, "BEGIN IMMEDIATE", &rc)) {
        error = errorOf(db, rc);
        return false;
    }
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    bool ok = sqlite3_prepare_v2(db, kUpsert, -1, &put, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kDelete, -1, &del, nullptr) == SQLITE_OK;
    for (auto it = batch.begin(); ok && it != batch.end(); ++it) {
        const auto& [key, change] = *it;
        sqlite3_stmt* stmt = change.removed ? del : put;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (!change.removed) {
            sqlite3_bind_int(stmt, 2, codeOf(change.type));
            if (change.type == Type::String) {
                sqlite3_bind_text(stmt, 3, change.text.data(), static_cast<int>(change.text.size()),
                                  SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(stmt, 3, change.number);
            }
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (ok) ok = exec(db, "COMMIT", &rc);
    if (!ok) {
        error = sqlite3_errmsg(db);
        exec(db, "ROLLBACK", &rc);
    }
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    return ok;
}

void SqliteStore::saveLoop() {
    // A connection of its own: its waits for the lock hold no mutex the game needs.
    sqlite3* db = nullptr;
    auto delay = kSaverFirstDelay;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_unsaved.empty()) {
            m_changed.wait(lock, [this] { return m_stop || !m_unsaved.empty(); });
            continue;
        }
        const UnsavedMap batch = m_unsaved;
        lock.unlock();
        bool saved = false;
        if (!db &&
            sqlite3_open_v2(m_openPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, kSaverBusyMs);
            int rc = SQLITE_OK;
            (void)exec(db, synchronousPragma(), &rc);
        }
        std::string error;
        if (db) saved = saveAll(db, batch, error);
        lock.lock();
        if (saved) {
            // What changed again meanwhile stays for the next round.
            for (const auto& [key, change] : batch) {
                const auto it = m_unsaved.find(key);
                if (it != m_unsaved.end() && it->second.generation == change.generation)
                    m_unsaved.erase(it);
            }
            delay = kSaverFirstDelay;
            m_changed.notify_all();
            continue;
        }
        m_changed.wait_for(lock, delay, [this] { return m_stop; });
        delay = std::min(delay * 2, kSaverLongestDelay);
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

std::size_t SqliteStore::unsavedWrites() const {
    std::lock_guard lock(m_mutex);
    return m_unsaved.size();
}

bool SqliteStore::waitUntilSaved(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_unsaved.empty(); });
}

bool SqliteStore::getBool(std::string_view key) const {
    const Value v = read(key);
    return v.found && v.type == kBoolCode && v.number != 0;
}

int SqliteStore::getInt(std::string_view key) const {
    const Value v = read(key);
    if (!v.found || v.type != kIntCode) return 0;
    // Only setInt writes this type, so the value fits; the clamp guards a hand-edited file.
    if (v.number > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v.number < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v.number);
}

std::string SqliteStore::getString(std::string_view key) const {
    Value v = read(key);
    return v.found && v.type == kStringCode ? std::move(v.text) : std::string{};
}

void SqliteStore::setBool(std::string_view key, bool value) {
    write(key, {false, Type::Bool, {}, value ? 1 : 0, 0});
}

void SqliteStore::setInt(std::string_view key, int value) {
    write(key, {false, Type::Int, {}, value, 0});
}

void SqliteStore::setString(std::string_view key, std::string_view value) {
    write(key, {false, Type::String, std::string(value), 0, 0});
}

void SqliteStore::remove(std::string_view key) { write(key, {true, Type::String, {}, 0, 0}); }

bool SqliteStore::contains(std::string_view key) const { return read(key).found; }

std::vector<KeyValueStore::Entry> SqliteStore::entries() const {
    std::map<std::string, Entry> all;
    std::lock_guard lock(m_mutex);
    while (m_all && sqlite3_step(m_all) == SQLITE_ROW) {
        Entry e;
        const auto* key = sqlite3_column_text(m_all, 0);
        e.key.assign(key ? reinterpret_cast<const char*>(key) : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(m_all, 0)));
        const int type = sqlite3_column_int(m_all, 1);
        if (type == kStringCode) {
            e.type = Type::String;
            const auto* text = sqlite3_column_text(m_all, 2);
            e.text.assign(text ? reinterpret_cast<const char*>(text) : "",
                          static_cast<std::size_t>(sqlite3_column_bytes(m_all, 2)));
        } else if (type == kBoolCode) {
            e.type = Type::Bool;
            e.text = sqlite3_column_int64(m_all, 2) != 0 ? "true" : "false";
        } else {
            e.type = Type::Int;
            e.text = std::to_string(sqlite3_column_int64(m_all, 2));
        }
        std::string name = e.key;
        all.insert_or_assign(std::move(name), std::move(e));
    }
    if (m_all) sqlite3_reset(m_all);
    for (const auto& [key, change] : m_unsaved) {
        if (change.removed) {
            all.erase(key);
            continue;
        }
        Entry e{key, change.type, change.text};
        if (change.type == Type::Bool) e.text = change.number != 0 ? "true" : "false";
        if (change.type == Type::Int) e.text = std::to_string(change.number);
        all.insert_or_assign(key, std::move(e));
    }
    std::vector<Entry> out;
    out.reserve(all.size());
    for (auto& [key, e] : all) out.push_back(std::move(e));
    return out;
}

}  // namespace eng
