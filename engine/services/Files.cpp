// Files: path resolution against the search paths and the writable directory, whole-file reads
// and the temp-file-plus-rename write. POSIX calls are used for the write so the data and the
// directory entry can be fsync'ed, a name can be walked from its folder's descriptor without
// following links, and a temporary can be locked by its writer; std::filesystem does the rest.
#include "engine/services/Files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "files";

// No file the game reads whole comes near this; a stray name must not pull in gigabytes.
constexpr std::uint64_t kMaxReadBytes = 256ull << 20;

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

bool hasDotDot(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool existsAtAll(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Folders are kept absolute: the paths the service hands out (writablePathFor, locate) are then
// absolute too, and read back as paths, not as names to look up again (a relative data folder
// given on the command line otherwise made every file written there unreadable).
std::string absoluteFolder(std::string folder) {
    if (folder.empty() || folder.front() == '/') return folder;
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal().string();
}

}  // namespace

Files::Files(std::string writableDir, std::vector<std::string> searchPaths)
    : m_writable(withSlash(absoluteFolder(std::move(writableDir)))) {
    std::error_code ec;
    fs::create_directories(m_writable, ec);
    if (ec)
        logf(kTag, "cannot create the writable directory %s: %s", m_writable.c_str(),
             ec.message().c_str());
    // The game's own folder: what a killed run was writing there goes before this one writes.
    sweepAbandonedTemporaries(m_writable);
    setSearchPaths(std::move(searchPaths));
}

void Files::setSearchPaths(std::vector<std::string> paths) {
    m_search.clear();
    for (auto& p : paths) addSearchPath(std::move(p));
}

void Files::addSearchPath(std::string path) {
    if (path.empty()) return;
    m_search.push_back(withSlash(absoluteFolder(std::move(path))));
}

bool Files::isSafeRelativeName(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find('\0') == std::string_view::npos &&
           !hasDotDot(name);
}

std::string Files::fullPath(std::string_view name) const {
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    if (name.front() == '/') {
        std::string path(name);
        return isRegularFile(path) ? path : std::string{};
    }
    if (!isSafeRelativeName(name)) return {};
    for (const std::string& dir : m_search) {
        std::string path = dir + std::string(name);
        if (isRegularFile(path)) return path;
    }
    return {};
}

std::string Files::locate(std::string_view name) const {
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    if (name.front() == '/') {
        std::string path(name);
        return existsAtAll(path) ? path : std::string{};
    }
    if (!isSafeRelativeName(name)) return {};
    for (const std::string& dir : m_search) {
        std::string path = dir + std::string(name);
        if (existsAtAll(path)) return path;
    }
    std::string path = m_writable + std::string(name);
    return existsAtAll(path) ? path : std::string{};
}

std::string Files::writablePathFor(std::string_view name) const {
    if (!isSafeRelativeName(name)) return {};
    return m_writable + std::string(name);
}

std::optional<std::vector<std::uint8_t>> Files::readFile(std::string_view name) const {
    const std::string path = locate(name);
    if (path.empty()) {
        logf(kTag, "not found: %.*s", static_cast<int>(name.size()), name.data());
        return std::nullopt;
    }
    std::string error;
    auto bytes = readRegularFile(path, kMaxReadBytes, error);
    if (!bytes) logf(kTag, "cannot read %s: %s", path.c_str(), error.c_str());
    return bytes;
}

bool Files::exists(std::string_view name) const { return !fullPath(name).empty(); }

bool Files::existsInWritable(std::string_view name) const {
    const std::string path = writablePathFor(name);
    return !path.empty() && isRegularFile(path);
}

bool Files::removeFromWritable(std::string_view name) {
    const std::string path = writablePathFor(name);
    if (path.empty()) {
        logf(kTag, "refusing to remove %.*s", static_cast<int>(name.size()), name.data());
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        logf(kTag, "cannot remove %s: %s", path.c_str(), errorText(errno).c_str());
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        logf(kTag, "not removing %s: it is %s", path.c_str(),
             describeFileType(static_cast<unsigned>(st.st_mode)).c_str());
        return false;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        logf(kTag, "cannot remove %s: %s", path.c_str(), errorText(errno).c_str());
        return false;
    }
    return true;
}

bool Files::writeFileAtomically(std::string_view path, std::span<const std::uint8_t> bytes) {
    if (path.empty() || path.find('\0') != std::string_view::npos || hasDotDot(path)) {
        logf(kTag, "refusing to write %.*s", static_cast<int>(path.size()), path.data());
        return false;
    }
    std::string target(path);
    if (target.front() != '/') {
        target = m_writable + target;
        std::error_code ec;
        fs::create_directories(fs::path(target).parent_path(), ec);
    }
    return eng::writeFileAtomically(target, bytes);
}

bool Files::writeFileAtomically(std::string_view path, std::string_view text) {
    return writeFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<Files::FileInfo> Files::listWritable() const {
    std::vector<FileInfo> out;
    std::error_code ec;
    // A writable directory that is a link would list (and size) files outside the data folder.
    const fs::path root = fs::path(m_writable).parent_path();
    if (fs::symlink_status(root, ec).type() != fs::file_type::directory) {
        if (fs::is_symlink(root, ec))
            logf(kTag, "not listing %s: it is a link, not a folder of the data folder",
                 m_writable.c_str());
        return out;
    }
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // symlink_status: a link to a file elsewhere is not one of our files.
        if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
        const std::string rel = fs::relative(it->path(), root, ec).generic_string();
        out.push_back({rel, static_cast<std::uint64_t>(it->file_size(ec))});
    }
    std::sort(out.begin(), out.end(),
              [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
    return out;
}

namespace {

std::mutex g_scratchMutex;
std::string g_scratchFolder;  // without a trailing separator

}  // namespace

void setScratchFolder(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    std::lock_guard lock(g_scratchMutex);
    g_scratchFolder = std::move(f);
}

bool isInScratchFolder(const std::string& path) {
    std::lock_guard lock(g_scratchMutex);
    const std::string& f = g_scratchFolder;
    if (f.empty() || f.front() != '/' || !path.starts_with(f)) return false;
    return path.size() > f.size() && (path[f.size()] == '/' || f == "/");
}

namespace {

// Temporaries are named after their file: NAME.tmp- and six letters or digits.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;

bool isTemporaryName(std::string_view name) {
    const std::size_t tail = kTemporaryMark.size() + kTemporaryLetters;
    if (name.size() <= tail ||
        name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark)
        return false;
    return std::all_of(name.end() - kTemporaryLetters, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::string temporaryNameFor(const std::string& name) {
    static constexpr char kLetters[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    thread_local std::mt19937_64 random(std::random_device{}() ^
                                        std::hash<std::thread::id>{}(std::this_thread::get_id()));
    std::string temp = name + std::string(kTemporaryMark);
    for (std::size_t i = 0; i < kTemporaryLetters; ++i)
        temp += kLetters[random() % (sizeof kLetters - 1)];
    return temp;
}

// The writes under way, for the signal path: a fixed table (no allocation, no lock) of each
// one's folder and temporary name. A slot is claimed (Filling), named once its temporary exists
// (Named), and freed by its writer; the signal path takes a Named slot (Removing), removes the
// temporary and leaves it Removed for its writer to free.
enum SlotState : int { kFree, kFilling, kNamed, kRemoving, kRemoved };

struct InFlight {
    std::atomic<int> state{kFree};
    int folder = -1;
    std::array<char, NAME_MAX + 1> name{};
};

constexpr std::size_t kInFlightSlots = 64;
std::array<InFlight, kInFlightSlots> g_inFlight;
// Set by the signal path: no temporary is made after it.
std::atomic<bool> g_stopping{false};
// Writers between their look at g_stopping and their slot being named.
std::atomic<int> g_creating{0};

InFlight* claimSlot() {
    for (InFlight& slot : g_inFlight) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kFilling)) return &slot;
    }
    return nullptr;  // more writes at once than slots: this one goes untracked
}

void freeSlot(InFlight* slot) {
    if (!slot) return;
    for (;;) {
        int state = slot->state.load();
        if (state == kRemoving) {
            std::this_thread::yield();
            continue;
        }
        if (slot->state.compare_exchange_weak(state, kFree)) return;
    }
}

// OFD locks (held by an open file, not by a process, so two writers in one process exclude
// each other too). A writer holds one on its temporary until the file is in place: a
// temporary nobody holds is one a killed writer left behind.
bool tryLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Removes `name` in `dir` when it is a temporary no writer holds. A file system without locks
// keeps its temporaries: nothing tells a dead writer's from a live one's there.
void removeIfAbandoned(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    struct stat now {};
    // The name still leads to the file that was locked, not to one put there since.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && tryLock(fd, F_RDLCK) &&
        ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino) {
        ::unlinkat(dir, name, 0);
    }
    ::close(fd);
}

// A folder's name as the sweep remembers it: absolute, normal, without a trailing '/'.
std::string folderKey(const std::string& folder) {
    std::error_code ec;
    std::string key = fs::absolute(folder.empty() ? "." : folder, ec).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

std::mutex g_sweptMutex;
std::set<std::string> g_swept;  // folders swept by this process, by name

// The first write of a process into one of its folders (`dir`, named `folder`) removes what
// killed writes left there. By name, not by inode: a folder removed and made again (with the
// same inode, as often happens) is swept again.
void sweepOnce(int dir, const std::string& folder) {
    {
        std::lock_guard lock(g_sweptMutex);
        if (!g_swept.insert(folder).second) return;
    }
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (isTemporaryName(entry->d_name)) removeIfAbandoned(dir, entry->d_name);
    }
    ::closedir(entries);
}

// A temporary beside `name` in `dir`: created exclusively and never through a link, locked,
// and named in the table of writes under way. Removed again unless it was renamed into place.
class Temporary {
public:
    ~Temporary() {
        if (m_fd >= 0) {
            ::unlinkat(m_dir, m_name.c_str(), 0);
            ::close(m_fd);
        }
        freeSlot(m_slot);
    }
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // False with the reason when none can be made.
    bool create(int dir, const std::string& name, std::string& reason) {
        m_dir = dir;
        g_creating.fetch_add(1);
        const bool made = !g_stopping.load() && make(name, reason);
        if (!made && g_stopping.load()) reason = "the process is being stopped";
        g_creating.fetch_sub(1);
        if (made) return true;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return false;
    }
    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const std::string& name() const { return m_name; }
    // The temporary is the file now: it is closed, not removed.
    void keep() {
        freeSlot(std::exchange(m_slot, nullptr));
        ::close(std::exchange(m_fd, -1));
    }

private:
    bool make(const std::string& name, std::string& reason) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = temporaryNameFor(name);
            m_fd = ::openat(m_dir, m_name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno == EEXIST) continue;
            if (m_fd < 0) {
                reason = errorText(errno);
                return false;
            }
            // A sweeper that opened it first holds it (and removes it): another name.
            const bool locked = tryLock(m_fd, F_WRLCK);
            struct stat st {};
            if ((!locked && (errno == EAGAIN || errno == EACCES)) ||
                (::fstat(m_fd, &st) == 0 && st.st_nlink == 0)) {
                ::unlinkat(m_dir, m_name.c_str(), 0);
                ::close(m_fd);
                m_fd = -1;
                continue;
            }
            m_slot = claimSlot();
            if (m_slot && m_name.size() < m_slot->name.size()) {
                m_slot->folder = m_dir;
                std::memcpy(m_slot->name.data(), m_name.c_str(), m_name.size() + 1);
                m_slot->state.store(kNamed);
            }
            return true;
        }
        reason = "no free temporary name";
        return false;
    }

    int m_dir = -1;
    int m_fd = -1;
    std::string m_name;
    InFlight* m_slot = nullptr;
};

// The atomic write into the folder open as `dir`: the temporary, its bytes, the rename over
// `name`. False with the reason; nothing is left behind.
bool writeInFolder(int dir, const std::string& name, std::span<const std::uint8_t> bytes, bool sync,
                   std::string& reason) {
    // rename() would put the file in place of a link, a device or a FIFO: none of those is a
    // file we wrote, so none is replaced.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        reason = "it is " + describeFileType(st.st_mode) + ", not a file";
        return false;
    }
    // The temporary sits next to the target so the rename stays within one file system.
    Temporary temp;
    if (!temp.create(dir, name, reason)) return false;
    const char* failed = nullptr;
    if (!writeAll(temp.fd(), bytes.data(), bytes.size())) {
        failed = "write";
    } else if (::fchmod(temp.fd(), 0644) != 0) {
        failed = "chmod";
    } else if (sync && ::fsync(temp.fd()) != 0) {
        failed = "fsync";
    } else if (const int check = ::dup(temp.fd()); check < 0 || ::close(check) != 0) {
        // What a close would report (a network file system's deferred error), while the
        // temporary stays open and locked for the rename.
        failed = "close";
    } else if (::renameat(dir, temp.name().c_str(), dir, name.c_str()) != 0) {
        failed = "rename";
    }
    if (failed) {
        reason = errorText(errno) + " (" + failed + ")";
        return false;  // the temporary goes with `temp`
    }
    temp.keep();
    // The rename is only durable once the folder's entry is on disk too.
    if (sync) ::fsync(dir);
    return true;
}

// Opens the folder `name`'s folders lead to from `dir`, one at a time and never through a
// link, making those that are missing; -1 with the reason. `dir` is closed either way.
int openFoldersOf(int dir, std::string_view name, std::string& leaf, std::string& reason) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    if (parts.empty()) {
        ::close(dir);
        reason = "no file name";
        return -1;
    }
    leaf = parts.back();
    parts.pop_back();
    for (const std::string& part : parts) {
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(dir, part.c_str(), kFlags);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(dir, part.c_str(), 0777) == 0 || errno == EEXIST)
                next = ::openat(dir, part.c_str(), kFlags);
        }
        if (next < 0) {
            const int err = errno;
            struct stat st {};
            reason =
                ::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)
                    ? part + " is " + describeFileType(st.st_mode) + ", not a folder"
                    : part + ": " + errorText(err);
            ::close(dir);
            return -1;
        }
        ::close(dir);
        dir = next;
    }
    return dir;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string* error, Durability durability) {
    const auto failWith = [&](const std::string& reason) {
        if (error) {
            *error = reason;
        } else {
            logf(kTag, "cannot write %s: %s", path.c_str(), reason.c_str());
        }
        return false;
    };
    const fs::path p(path);
    const std::string name = p.filename().string();
    if (name.empty() || name == "." || name == "..") return failWith("no file name");
    const std::string folder = p.parent_path().string();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failWith(errorText(errno));
    std::string reason;
    const bool sync = durability == Durability::Synced && !isInScratchFolder(path);
    const bool written = writeInFolder(dir, name, bytes, sync, reason);
    ::close(dir);
    return written || failWith(reason);
}

bool writeFileInFolder(const std::string& folder, std::string_view name,
                       std::span<const std::uint8_t> bytes, std::string* error,
                       Durability durability) {
    const std::string shown =
        folder.empty() ? std::string(name) : (fs::path(folder) / std::string(name)).string();
    const auto failWith = [&](const std::string& reason) {
        if (error) {
            *error = reason;
        } else {
            logf(kTag, "cannot write %s: %s", shown.c_str(), reason.c_str());
        }
        return false;
    };
    if (!Files::isSafeRelativeName(name)) return failWith("the name leads outside its folder");
    // The folder itself as it was named (a link there is the caller's choice); inside it, no
    // link is followed.
    const int top =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return failWith(errorText(errno));
    std::string leaf;
    std::string reason;
    const int dir = openFoldersOf(top, name, leaf, reason);
    if (dir < 0) return failWith(reason);
    sweepOnce(dir, folderKey(fs::path(shown).parent_path().string()));
    const bool sync = durability == Durability::Synced && !isInScratchFolder(shown);
    const bool written = writeInFolder(dir, leaf, bytes, sync, reason);
    ::close(dir);
    return written || failWith(reason);
}

void sweepAbandonedTemporaries(const std::string& folder) {
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    sweepOnce(dir, folderKey(folder));
    ::close(dir);
}

void removeTemporariesInFlight() {
    g_stopping.store(true);
    // A temporary being made now is named within moments; a signal handler that interrupted
    // its own thread there waits no more than about 200 ms (poll is safe in a handler).
    for (int waited = 0; g_creating.load() != 0 && waited < 200; ++waited) ::poll(nullptr, 0, 1);
    for (InFlight& slot : g_inFlight) {
        int expected = kNamed;
        if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
        ::unlinkat(slot.folder, slot.name.data(), 0);
        slot.state.store(kRemoved);
    }
}

std::string describeFileType(unsigned mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path,
                                                         std::uint64_t maxBytes,
                                                         std::string& error) {
    // Looked at before opening: opening a FIFO waits for a writer, and opening a device may
    // already do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errorText(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "it is " + describeFileType(st.st_mode) + ", not a file";
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errorText(errno);
        return std::nullopt;
    }
    // The name may have been swapped between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) {
        ::close(fd);
        error = format("it is %llu bytes, over the limit of %llu",
                       static_cast<unsigned long long>(size),
                       static_cast<unsigned long long>(maxBytes));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errorText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;  // it shrank while we read: what is there is what we have
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

}  // namespace eng
