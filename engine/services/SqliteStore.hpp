// The key-value store on SQLite: one table of (key, type, value) in a file of the app's data
// folder, WAL journal with synchronous=FULL so every write is on disk when the call returns and
// a crash at any moment leaves each key at its old or its new value.
// What happens when the file cannot be used as usual, so that a player's settings are never
// silently replaced by the defaults:
// - a file that is not a database, or fails its check on opening, is moved aside to the first
//   free `.corrupt-N` (one log line; no earlier copy is ever replaced) and a fresh store starts
//   in its place; one that cannot be moved stays as it is, and is read as below if it can be;
// - no file of the store is opened through a link: a link at its name leaves the values in
//   memory for the run, one at a journal's name has the file read as it is (as a read-only one);
// - a file that can be read but not written (a read-only folder or file, a folder in the way
//   of its journal) is read: its values hold for the run, and each write is kept for this run
//   only, with one log line;
// - a write that finds the file locked by another process waits a few milliseconds at most,
//   is kept in memory (reads see it at once, one log line) and is written by a background
//   thread as soon as the lock is free, so no frame waits for the other process;
// - only when there is nothing to read at all do values live in memory for the run (one line).
// A key is read from the file once and then kept in memory until it is written (the screens
// poll their video locks every frame): another process changing the file while the game runs
// is seen at the next start, as on the phone, whose store is the app's alone.
// Thread-safe: the host's reward callback may write from its own thread. Depends on SQLite 3,
// engine/base/Log and engine/services/Files (the scratch folder).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/services/KeyValueStore.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteStore final : public KeyValueStore {
public:
    enum class Mode {
        Persistent,  // the file is read and written
        ReadOnly,    // the file is read; writes hold for this run only
        Memory,      // nothing could be read: values live in memory for this run
    };

    // Opens or creates the store at `path`. Never null: see the recovery rules above. May wait
    // up to a second for another process's lock (it runs before the first frame).
    [[nodiscard]] static std::unique_ptr<SqliteStore> open(const std::string& path);
    // Writes what still waits for a lock (up to a second), then closes.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    [[nodiscard]] bool getBool(std::string_view key) const override;
    [[nodiscard]] int getInt(std::string_view key) const override;
    [[nodiscard]] std::string getString(std::string_view key) const override;
    // Writes replace the key's value and type. One that cannot reach the file logs one line;
    // reads see the new value all the same.
    void setBool(std::string_view key, bool value) override;
    void setInt(std::string_view key, int value) override;
    void setString(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    [[nodiscard]] bool contains(std::string_view key) const override;
    [[nodiscard]] std::vector<Entry> entries() const override;

    [[nodiscard]] Mode mode() const { return m_mode; }
    // True when the file is read and written (writes may still wait for a lock).
    [[nodiscard]] bool isPersistent() const { return m_mode == Mode::Persistent; }
    // Why the file is not written, for the player ("" when it is).
    [[nodiscard]] const std::string& problem() const { return m_problem; }
    // The file in use (empty for the in-memory fallback).
    [[nodiscard]] const std::string& path() const { return m_path; }
    // Writes kept in memory until the file takes them (a lock, a read-only file).
    [[nodiscard]] std::size_t unsavedWrites() const;
    // Waits until no write waits for a lock any more; false when `timeout` passed first.
    [[nodiscard]] bool waitUntilSaved(std::chrono::milliseconds timeout) const;
    // The end of a run: stops saving in the background and makes a last try (up to a second
    // for a lock) at what still waits. How many writes did not reach the file (0 in the
    // read-only and memory modes, where none is meant to), with one log line, and the same
    // line in `report` when given. Closing the store tries once more.
    [[nodiscard]] std::size_t finishSaving(std::string* report = nullptr);

private:
    // A key as read: absent (`found` false), or its type code with its number or text.
    struct Value {
        bool found = false;
        int type = -1;
        long long number = 0;
        std::string text;
    };
    // A write that has not reached the file yet; `removed` for a remove().
    struct Unsaved {
        bool removed = false;
        Type type = Type::String;
        std::string text;
        long long number = 0;
        std::uint64_t generation = 0;
    };
    using UnsavedMap = std::map<std::string, Unsaved, std::less<>>;

    SqliteStore() = default;
    [[nodiscard]] bool prepare();
    // FULL, or OFF for a store in the scratch folder (Files.hpp).
    [[nodiscard]] const char* synchronousPragma() const;
    [[nodiscard]] Value read(std::string_view key) const;
    void write(std::string_view key, Unsaved change);
    // One statement on the main connection; the SQLite result code.
    int writeNow(std::string_view key, const Unsaved& change);
    void keepUnsaved(std::string_view key, Unsaved change);
    void startSaver();
    void saveLoop();
    // Writes every change of `batch` in one transaction on `db`; false (rolled back) when not.
    [[nodiscard]] static bool saveAll(sqlite3* db, const UnsavedMap& batch, std::string& error);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_del = nullptr;
    sqlite3_stmt* m_all = nullptr;
    std::string m_path;
    std::string m_openPath;  // m_path with its folder resolved, as SQLite opens it
    std::string m_problem;
    Mode m_mode = Mode::Memory;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;  // an unsaved write came, left, or stop
    UnsavedMap m_unsaved;
    mutable std::map<std::string, Value, std::less<>> m_read;  // keys read from the file
    std::uint64_t m_generation = 0;
    std::uint64_t m_reported = 0;  // the generation whose unsaved writes were last logged
    bool m_stop = false;
    std::thread m_saver;  // started at the first write that finds the file locked
};

}  // namespace eng
