// Where the desktop build keeps things in the user's home, after the XDG base-directory and
// user-dirs conventions: the data folder (key-value store and writable directory) and the
// pictures folder that "save to gallery" copies into. Environment look-ups go through a
// function so that tests can give their own.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace app {

using Getenv = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/makeover, else $HOME/.local/share/makeover; empty without either.
[[nodiscard]] std::filesystem::path dataFolder(const Getenv& env);
// XDG_PICTURES_DIR from the environment or from user-dirs.dirs ($XDG_CONFIG_HOME or
// ~/.config), else $HOME/Pictures; empty without a home.
[[nodiscard]] std::filesystem::path picturesFolder(const Getenv& env);
// `dir`/`stem`.`ext`, or `stem`-2.`ext`, -3, ... : the first name not taken.
[[nodiscard]] std::filesystem::path freshName(const std::filesystem::path& dir,
                                              const std::string& stem, const std::string& ext);
// An http or https address with a host and no blanks or control characters: the only kind
// the desktop hands to the browser.
[[nodiscard]] bool isWebAddress(std::string_view url);

// The process environment.
[[nodiscard]] Getenv processEnvironment();

}  // namespace app
