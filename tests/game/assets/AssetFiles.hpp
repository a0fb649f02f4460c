// Access to the generated asset set for the asset tests: where it lives, its manifest, the list
// of names the game can request, and PNG headers and pixels read with libpng directly, so the
// checks do not depend on the engine's own decoder (which has its own test).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assets {

// The assets folder with a trailing '/': $MAKEOVER_ASSETS, else the source tree's assets/.
std::string dir();
std::string path(const std::string& name);
bool exists(const std::string& name);

struct Entry {
    std::string name;
    std::string kind;  // image, sound, particle or feed
    std::string size;  // "WxH" for images, a byte count for the others
    std::vector<std::string> screens;
};

// MANIFEST.tsv, by name (comment lines skipped). Empty when the file is missing.
const std::map<std::string, Entry>& manifest();
// REQUESTED.txt: every name the game can ask for. Empty when the file is missing.
const std::vector<std::string>& requested();
// Every file under the folder, relative to it, with '/' separators.
std::vector<std::string> filesOnDisk();
// Files that document the set rather than being assets (never in the manifest).
bool isMetaFile(const std::string& name);

struct Size {
    int width = 0;
    int height = 0;
};
// Width and height from the PNG signature and IHDR chunk; nullopt for anything else.
std::optional<Size> pngHeaderSize(const std::string& file);

// Straight RGBA, rows top to bottom. Decoded once per name and cached for the test run.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Alpha of the pixel at (x, y) counted from the bottom-left corner, the way the engine
    // places children of a sprite; 0 outside the image.
    int alphaAt(double x, double y) const;
};
const Pixels* pixels(const std::string& name);

}  // namespace assets
