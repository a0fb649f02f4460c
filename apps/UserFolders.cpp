// XDG folder look-ups and the address check for the browser.
#include "apps/UserFolders.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "engine/base/Log.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

// Folds an unset variable and an empty one into the same empty string, and copies the text so that
// callers keep no pointer into the environment.
std::string value(const Getenv& env, const char* name) {
    const char* v = env(name);
    return v ? std::string(v) : std::string();
}

// One line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures".
std::string userDir(const fs::path& file, const std::string& key, const std::string& home) {
    // A file that cannot be opened needs no special case: the first getline fails and the result
    // is empty.
    std::ifstream in(file);
    const std::string prefix = key + "=";
    for (std::string line; std::getline(in, line);) {
        // The key must start the line, so commented-out entries are skipped. The first match
        // decides, even when its value is rejected below.
        if (!line.starts_with(prefix)) continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.starts_with("$HOME")) v.replace(0, 5, home);
        // A relative entry is not a folder we can trust.
        return v.starts_with("/") ? v : std::string();
    }
    return {};
}

}  // namespace

fs::path dataFolder(const Getenv& env) {
    // A relative XDG_DATA_HOME is ignored, as the XDG convention asks, and the look-up goes on to
    // HOME.
    if (const std::string xdg = value(env, "XDG_DATA_HOME"); xdg.starts_with("/")) {
        return fs::path(xdg) / "makeover";
    }
    if (const std::string home = value(env, "HOME"); !home.empty()) {
        return fs::path(home) / ".local" / "share" / "makeover";
    }
    return {};
}

fs::path picturesFolder(const Getenv& env) {
    const std::string home = value(env, "HOME");
    if (const std::string direct = value(env, "XDG_PICTURES_DIR"); direct.starts_with("/")) {
        return direct;
    }
    fs::path config = value(env, "XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = fs::path(home) / ".config";
    if (!config.empty()) {
        // An empty result covers a missing file, a missing entry and a relative one alike; all of
        // them fall through to the default below.
        if (const std::string dir = userDir(config / "user-dirs.dirs", "XDG_PICTURES_DIR", home);
            !dir.empty()) {
            return dir;
        }
    }
    return home.empty() ? fs::path() : fs::path(home) / "Pictures";
}

fs::path freshName(const fs::path& dir, const std::string& stem, const std::string& ext) {
    std::error_code ec;
    fs::path candidate = dir / (stem + "." + ext);
    // With photo.png and photo-2.png present this gives photo-3.png. The error_code overload does
    // not throw, and a look-up that fails counts as a free name.
    for (int n = 2; fs::exists(candidate, ec); ++n) {
        candidate = dir / eng::format("%s-%d.%s", stem.c_str(), n, ext.c_str());
    }
    return candidate;
}

bool isWebAddress(std::string_view url) {
    std::string lower;
    for (char c : url.substr(0, 8))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t hostStart = 0;
    if (lower.starts_with("https://")) {
        hostStart = 8;
    } else if (lower.starts_with("http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    if (url.size() > 2048 || hostStart >= url.size() || url[hostStart] == '/') return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned copy matters: where char is signed, a byte from 0x80 up would be negative
        // and count as a control character.
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

Getenv processEnvironment() {
    // The pointer belongs to the environment and a later change to it may invalidate it, so
    // callers should copy the text at once, as value() does.
    return [](const char* name) { return std::getenv(name); };
}

}  // namespace app
