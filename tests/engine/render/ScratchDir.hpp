// A fresh, empty folder for one render test (saved images, render target files), removed
// with the object. Header-only; used by the render tests alone.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "render-XXXXXX";
        if (::mkdtemp(pattern.data())) m_path = pattern + "/";
        EXPECT_FALSE(m_path.empty()) << "cannot create a scratch folder";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder's path, ending with '/'.
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};
