// File access for the game: the writable directory (the app's data folder), the ordered asset
// search paths, whole-file reads, existence checks, removal and atomic writes (temporary file,
// fsync, rename), so a crash never leaves a half-written file under the real name; the
// temporaries a killed write leaves are removed by the next writer into that folder, and those
// of writes under way by a run ended by a signal.
// Names that come from outside (a feed, a script) must not reach outside their folder: relative
// names with a ".." component or a NUL byte are refused. Only regular files are read or
// replaced: a directory, FIFO, device or socket under a name is reported as what it is and is
// never opened for reading or written over. Depends on POSIX and <filesystem>.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Files {
public:
    struct FileInfo {
        std::string name;  // relative to the writable directory, '/' separated
        std::uint64_t bytes = 0;
    };

    // `writableDir` is created when missing (a failure is logged; writes then fail), and what
    // killed writes left in it is swept. Relative folders (this one and the search paths) are
    // made absolute against the current folder.
    explicit Files(std::string writableDir, std::vector<std::string> searchPaths = {});

    // The app's data folder; always ends with '/'.
    [[nodiscard]] const std::string& writablePath() const { return m_writable; }

    // Asset folders, searched in order. Each stored path ends with '/'.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(std::string path);
    [[nodiscard]] const std::vector<std::string>& searchPaths() const { return m_search; }

    // An absolute path that names an existing file, as given; a relative name, the first
    // search path that holds it. Empty when nothing is found or the name is refused.
    [[nodiscard]] std::string fullPath(std::string_view name) const;
    // Where `name` is, whatever it is (a file, a folder, a FIFO, ...): an absolute path as
    // given, a relative name in the first search path that has it, else in the writable
    // directory. Empty when nothing of that name exists or the name is refused. Loaders use it
    // so that they can say what stands under the name instead of "not found".
    [[nodiscard]] std::string locate(std::string_view name) const;
    // Full path of `name` inside the writable directory (the file need not exist); empty when
    // the name is refused (absolute, empty, "..", NUL).
    [[nodiscard]] std::string writablePathFor(std::string_view name) const;

    // Reads a whole file (a name resolved by fullPath, or an absolute path). nullopt and one
    // log line when it is missing or unreadable.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> readFile(std::string_view name) const;
    // fullPath(name) is not empty.
    [[nodiscard]] bool exists(std::string_view name) const;
    // `name` exists in the writable directory (a relative name; refused names read false).
    [[nodiscard]] bool existsInWritable(std::string_view name) const;

    // Replaces the file atomically: the old content or the new, never a mix. A relative path
    // goes into the writable directory (parent folders are created); any path with a ".."
    // component is refused. False and one log line on failure; nothing is left behind.
    [[nodiscard]] bool writeFileAtomically(std::string_view path,
                                           std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool writeFileAtomically(std::string_view path, std::string_view text);

    // Removes `name` from the writable directory: a file, or a link (never what it points to).
    // True when nothing of that name is left; false and one log line for a refused name, for
    // something else under it (a folder, a FIFO, ...), which is left alone, or a failure.
    [[nodiscard]] bool removeFromWritable(std::string_view name);

    // Every regular file under the writable directory, sorted by name (state dumps). Links are
    // not followed: a writable directory that is itself a link lists nothing (one log line).
    [[nodiscard]] std::vector<FileInfo> listWritable() const;

    // True for a relative name without ".." components, NUL bytes or a leading '/'.
    [[nodiscard]] static bool isSafeRelativeName(std::string_view name);

private:
    std::string m_writable;
    std::vector<std::string> m_search;
};

// The atomic write itself, for a path the caller vouches for (dumps, frame grabs, saved images).
// The temporary (NAME.tmp- and six random letters) is created exclusively and never through a
// link; an existing `path` that is not a regular file (a link, a folder, a device, a FIFO) is
// refused. On failure: false, nothing left behind, and the reason in `error` when given
// (otherwise it is logged, one line). Synced: the file and its folder entry are on disk when
// it returns (outside the scratch folder); Unsynced: readers still see the old file or the new
// one, but a power cut may lose the new one (frame grabs, state dumps: nothing is lost when
// the process is killed). A writer holds a lock on its temporary until the file is in place,
// so that a temporary nobody holds is known as one a killed writer left.
enum class Durability { Synced, Unsynced };
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                       std::string* error = nullptr,
                                       Durability durability = Durability::Synced);
// The same write of `name` inside `folder` (the current folder when empty), for a name from
// outside (a script's): a name that is absolute or holds ".." or a NUL is refused, and its
// folders are walked one at a time from `folder` without following a link (a link or a file on
// the way is refused, a missing folder is made). `folder` itself is taken as it is named. The
// first write of a process into a folder removes the temporaries killed writers left there.
[[nodiscard]] bool writeFileInFolder(const std::string& folder, std::string_view name,
                                     std::span<const std::uint8_t> bytes,
                                     std::string* error = nullptr,
                                     Durability durability = Durability::Synced);
// Removes, once per process and folder, the temporaries in `folder` that no writer holds: what
// writes killed on their way (SIGKILL, a crash, a power cut) left there. Only the names of
// temporaries are looked at, never a link.
void sweepAbandonedTemporaries(const std::string& folder);
// For a process being ended by a signal: removes the temporaries of the writes under way, and
// every write after it fails, so that none is left behind. Async-signal-safe (a fixed table of
// the writes under way, atomics and unlinkat); it waits a moment at most for a temporary being
// made on another thread.
void removeTemporariesInFlight();

// A folder whose files go when the run ends (a headless run's temporary data folder): what is
// written under it, files and the key-value store alike, is still written atomically but not
// synced to disk, since nothing there has to outlive the process. "" (the default): none.
void setScratchFolder(const std::string& folder);
// Whether `path` lies inside the scratch folder (an absolute path, compared component-wise).
[[nodiscard]] bool isInScratchFolder(const std::string& path);

// What `mode` (from stat) is, for messages: "a directory", "a FIFO", "a device", ...
[[nodiscard]] std::string describeFileType(unsigned mode);

// Reads a whole regular file of at most `maxBytes`. A directory, FIFO, device or socket (also
// behind a link) is refused without being read, and so is a larger file. nullopt with the
// reason in `error` ("it is a directory", "No such file or directory", ...).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path,
                                                                       std::uint64_t maxBytes,
                                                                       std::string& error);

}  // namespace eng
