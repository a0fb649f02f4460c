// Files: path resolution against the search paths and the writable directory, whole-file reads
// and the temp-file-plus-rename write. POSIX calls are used for the write so the data and the
// directory entry can be fsync'ed; std::filesystem does the rest.
#include "engine/services/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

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

// The rename is only durable once the directory entry is on disk too.
void syncDirectoryOf(const std::string& path) {
    const std::string dir = fs::path(path).parent_path().string();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
    // rename() would put the file in place of a link, a device or a FIFO: none of those is a
    // file we wrote, so none is replaced.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return failWith("it is " + describeFileType(st.st_mode) + ", not a file");
    // The temporary sits next to the target so the rename stays within one file system;
    // mkostemp gives it a random name and creates it with O_EXCL, so a link planted there
    // is never followed.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failWith(errorText(errno));
    const bool sync = durability == Durability::Synced && !isInScratchFolder(path);
    const char* failed = nullptr;
    if (!writeAll(fd, bytes.data(), bytes.size()))
        failed = "write";
    else if (::fchmod(fd, 0644) != 0)
        failed = "chmod";
    else if (sync && ::fsync(fd) != 0)
        failed = "fsync";
    int err = failed ? errno : 0;
    if (::close(fd) != 0 && !failed) {
        failed = "close";
        err = errno;
    }
    if (!failed && ::rename(temp.c_str(), path.c_str()) != 0) {
        failed = "rename";
        err = errno;
    }
    if (failed) {
        ::unlink(temp.c_str());
        return failWith(errorText(err) + " (" + failed + ")");
    }
    if (sync) syncDirectoryOf(path);
    return true;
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
