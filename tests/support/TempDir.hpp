// A fresh, empty folder under the system's temporary folder (mkdtemp: a name nobody else can
// have picked), removed with everything in it when the object goes. Header-only, for every test
// that writes files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "makeover") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    [[nodiscard]] const std::string& path() const { return m_path; }
    // The path ending with '/', as the engine's writable directory is given.
    [[nodiscard]] std::string folder() const { return m_path + "/"; }
    [[nodiscard]] std::string file(const std::string& name) const { return m_path + "/" + name; }
    [[nodiscard]] std::string operator/(const std::string& name) const { return file(name); }

private:
    std::string m_path;
};

}  // namespace test
