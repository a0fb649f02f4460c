// The key-value store on SQLite: one table of (key, type, value) in a file of the app's data
// folder, WAL journal with synchronous=FULL so every write is on disk when the call returns and
// a crash at any moment leaves each key at its old or its new value.
// A file that is not a database, or fails its check on opening, is moved aside (one log line)
// and a fresh store starts in its place; a folder where no file can be opened at all gives a
// store that lives in memory for this run (one log line). Thread-safe: the host's reward
// callback may write from its own thread. Depends on SQLite 3 and engine/base/Log.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/services/KeyValueStore.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteStore final : public KeyValueStore {
public:
    // Opens or creates the store at `path`. Never null: see the recovery rules above.
    [[nodiscard]] static std::unique_ptr<SqliteStore> open(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    [[nodiscard]] bool getBool(std::string_view key) const override;
    [[nodiscard]] int getInt(std::string_view key) const override;
    [[nodiscard]] std::string getString(std::string_view key) const override;
    // Writes replace the key's value and type; a failed write logs one line and leaves the
    // stored value as it was.
    void setBool(std::string_view key, bool value) override;
    void setInt(std::string_view key, int value) override;
    void setString(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    [[nodiscard]] bool contains(std::string_view key) const override;
    [[nodiscard]] std::vector<Entry> entries() const override;

    // False when the file could not be used and values live in memory for this run only.
    [[nodiscard]] bool isPersistent() const { return m_persistent; }
    // The file in use (empty for the in-memory fallback).
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    struct Value;
    SqliteStore() = default;
    [[nodiscard]] bool prepare();
    [[nodiscard]] Value read(std::string_view key) const;
    void write(std::string_view key, Type type, const std::string* text, long long number);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_del = nullptr;
    sqlite3_stmt* m_all = nullptr;
    std::string m_path;
    bool m_persistent = false;
    mutable std::mutex m_mutex;
};

}  // namespace eng
