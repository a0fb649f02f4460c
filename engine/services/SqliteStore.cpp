// SqliteStore: the schema, the opening sequence with its recovery, and one prepared statement
// per operation. Each write is a single autocommit statement, so SQLite's WAL commit gives the
// old-or-new guarantee per key without transactions of our own.
#include "engine/services/SqliteStore.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "store";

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

void moveAside(const std::string& path) {
    std::error_code ec;
    std::string target;
    for (int n = 1; n < 1000; ++n) {
        target = path + ".corrupt-" + std::to_string(n);
        if (!fs::exists(target, ec)) break;
    }
    fs::rename(path, target, ec);
    if (ec) fs::remove(path, ec);
    // The journal files belong to the broken database; a fresh one must not replay them.
    std::error_code ignored;
    fs::rename(path + "-wal", target + "-wal", ignored);
    fs::remove(path + "-shm", ignored);
    logf(kTag, "the store %s was damaged; moved it to %s and started a fresh one", path.c_str(),
         target.c_str());
}

}  // namespace

struct SqliteStore::Value {
    bool found = false;
    int type = -1;
    long long number = 0;
    std::string text;
};

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
    auto attempt = [&path](std::unique_ptr<SqliteStore>& out) -> OpenResult {
        out.reset(new SqliteStore());
        out->m_path = path;
        int rc = sqlite3_open_v2(path.c_str(), &out->m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            logf(kTag, "cannot open %s: %s", path.c_str(), sqlite3_errstr(rc));
            return isBrokenFile(rc) ? OpenResult::Broken : OpenResult::Unavailable;
        }
        sqlite3_busy_timeout(out->m_db, 2000);
        const std::string mode = pragmaText(out->m_db, "PRAGMA journal_mode=WAL", &rc);
        if (rc != SQLITE_OK || mode != "wal") {
            logf(kTag, "cannot use %s: %s", path.c_str(), sqlite3_errmsg(out->m_db));
            return isBrokenFile(rc) ? OpenResult::Broken : OpenResult::Unavailable;
        }
        // FULL: in WAL mode NORMAL may lose the last commits on power loss, and a setting the
        // player just changed must survive that.
        if (!exec(out->m_db, "PRAGMA synchronous=FULL", &rc)) return OpenResult::Unavailable;
        const std::string check = pragmaText(out->m_db, "PRAGMA quick_check", &rc);
        if (rc != SQLITE_OK || check != "ok") {
            if (!isBrokenFile(rc) && rc != SQLITE_OK) return OpenResult::Unavailable;
            return OpenResult::Broken;
        }
        if (!exec(out->m_db,
                  "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                  "type INTEGER NOT NULL, value ANY) STRICT",
                  &rc))
            return isBrokenFile(rc) ? OpenResult::Broken : OpenResult::Unavailable;
        // A table of that name with another shape is somebody else's file.
        if (!out->prepare()) return OpenResult::Broken;
        out->m_persistent = true;
        return OpenResult::Ok;
    };

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    std::unique_ptr<SqliteStore> store;
    OpenResult result = attempt(store);
    if (result == OpenResult::Broken) {
        store.reset();
        moveAside(path);
        result = attempt(store);
    }
    if (result == OpenResult::Ok) return store;

    store.reset(new SqliteStore());
    int rc = sqlite3_open(":memory:", &store->m_db);
    if (rc != SQLITE_OK ||
        !exec(store->m_db,
              "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
              "value ANY) STRICT",
              &rc) ||
        !store->prepare()) {
        // Only when SQLite cannot even allocate: reads give defaults and writes log.
        logf(kTag, "cannot create an in-memory store either: %s", sqlite3_errstr(rc));
    }
    logf(kTag, "settings in %s cannot be used: they are kept in memory for this run only",
         path.c_str());
    return store;
}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* stmt : {m_get, m_put, m_del, m_all}) sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

bool SqliteStore::prepare() {
    const auto prep = [this](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) ==
               SQLITE_OK;
    };
    return prep("SELECT type, value FROM kv WHERE key = ?1", &m_get) &&
           prep(
               "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
               &m_put) &&
           prep("DELETE FROM kv WHERE key = ?1", &m_del) &&
           prep("SELECT key, type, value FROM kv ORDER BY key", &m_all);
}

SqliteStore::Value SqliteStore::read(std::string_view key) const {
    Value v;
    std::lock_guard lock(m_mutex);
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
    sqlite3_clear_bindings(m_get);
    return v;
}

void SqliteStore::write(std::string_view key, Type type, const std::string* text,
                        long long number) {
    std::lock_guard lock(m_mutex);
    if (!m_put) {
        logf(kTag, "cannot store %.*s: no store", static_cast<int>(key.size()), key.data());
        return;
    }
    sqlite3_bind_text(m_put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(m_put, 2, codeOf(type));
    if (text) {
        sqlite3_bind_text(m_put, 3, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_int64(m_put, 3, number);
    }
    if (sqlite3_step(m_put) != SQLITE_DONE)
        logf(kTag, "cannot store %.*s: %s", static_cast<int>(key.size()), key.data(),
             sqlite3_errmsg(m_db));
    sqlite3_reset(m_put);
    sqlite3_clear_bindings(m_put);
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
    write(key, Type::Bool, nullptr, value ? 1 : 0);
}

void SqliteStore::setInt(std::string_view key, int value) { write(key, Type::Int, nullptr, value); }

void SqliteStore::setString(std::string_view key, std::string_view value) {
    const std::string text(value);
    write(key, Type::String, &text, 0);
}

void SqliteStore::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    if (!m_del) return;
    sqlite3_bind_text(m_del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(m_del) != SQLITE_DONE)
        logf(kTag, "cannot remove %.*s: %s", static_cast<int>(key.size()), key.data(),
             sqlite3_errmsg(m_db));
    sqlite3_reset(m_del);
    sqlite3_clear_bindings(m_del);
}

bool SqliteStore::contains(std::string_view key) const { return read(key).found; }

std::vector<KeyValueStore::Entry> SqliteStore::entries() const {
    std::vector<Entry> out;
    std::lock_guard lock(m_mutex);
    if (!m_all) return out;
    while (sqlite3_step(m_all) == SQLITE_ROW) {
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
        out.push_back(std::move(e));
    }
    sqlite3_reset(m_all);
    return out;
}

}  // namespace eng
