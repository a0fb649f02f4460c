// Reading the generated asset set: manifest, request list, directory walk and PNG pixels via
// libpng's simplified API. Depends on libpng and the C++ standard library only.
#include "AssetFiles.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace assets {

namespace fs = std::filesystem;

std::string dir() {
    const char* env = std::getenv("MAKEOVER_ASSETS");
    // A variable that is set but empty counts as unset: `*env` is then the terminator, and the
    // folder compiled in is used.
    std::string d = (env && *env) ? env : MAKEOVER_ASSETS_SOURCE_DIR;
    // path() joins by plain concatenation, so the slash has to be there: "out" becomes "out/", and
    // "out/" stays as it is.
    if (d.back() != '/') d += '/';
    return d;
}

std::string path(const std::string& name) { return dir() + name; }

bool exists(const std::string& name) { return fs::is_regular_file(path(name)); }

namespace {

// Empty fields in the middle are kept, but a separator at the very end adds none: "a,,b" gives
// three parts, "a,b," gives two and "" gives none. A manifest row whose last column is empty
// therefore has three columns and is left out by manifest().
std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    return out;
}

}  // namespace

const std::map<std::string, Entry>& manifest() {
    // Read on the first call and never changed after that, so pointers to its entries stay valid
    // for the whole run.
    static const std::map<std::string, Entry> entries = [] {
        std::map<std::string, Entry> out;
        std::ifstream in(path("MANIFEST.tsv"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const auto cols = splitOn(line, '\t');
            if (cols.size() != 4) continue;  // the format test reports malformed lines
            // A name listed twice keeps its last row, which leaves the map smaller than the number
            // of rows.
            out[cols[0]] = Entry{cols[0], cols[1], cols[2], splitOn(cols[3], ',')};
        }
        return out;
    }();
    return entries;
}

const std::vector<std::string>& requested() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::ifstream in(path("REQUESTED.txt"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] != '#') out.push_back(line);
        }
        return out;
    }();
    return names;
}

std::vector<std::string> filesOnDisk() {
    std::vector<std::string> out;
    const fs::path root(dir());
    if (!fs::is_directory(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
    }
    // Directory iteration has no defined order; sorting keeps the reports the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

bool isMetaFile(const std::string& name) {
    return name == "MANIFEST.tsv" || name == "REQUESTED.txt" || name == "LICENSE.md" ||
           name == "demo-feed/README.md";
}

std::optional<Size> pngHeaderSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    // 24 bytes reach just past the height: signature 8, chunk length 4, "IHDR" 4, width 4, height
    // 4. A shorter file fails the read.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(head, head + 8, kSignature) || !std::equal(head + 12, head + 16, "IHDR")) {
        return std::nullopt;
    }
    // PNG stores numbers big-endian: 00 00 02 80 gives 2 * 256 + 128 = 640. The shifts are done
    // unsigned, so a high first byte never shifts into the sign bit of an int.
    auto be32 = [&](int at) {
        return static_cast<int>(
            (static_cast<unsigned>(head[at]) << 24) | (static_cast<unsigned>(head[at + 1]) << 16) |
            (static_cast<unsigned>(head[at + 2]) << 8) | static_cast<unsigned>(head[at + 3]));
    };
    return Size{be32(16), be32(20)};
}

int Pixels::alphaAt(double x, double y) const {
    const int px = static_cast<int>(std::floor(x));
    // Rows are stored from the top, so y is flipped: with height 10, y = 0.5 reads row 9 and y =
    // 9.9 reads row 0. Taking the floor before the cast turns -0.5 into -1, outside the image,
    // where a bare cast would give 0.
    const int row = height - 1 - static_cast<int>(std::floor(y));
    if (px < 0 || px >= width || row < 0 || row >= height) return 0;
    return rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(px)) *
                    4 +
                3];
}

const Pixels* pixels(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Pixels>> cache;
    auto it = cache.find(name);
    // A null entry is a hit too: a file that failed once is not tried again.
    if (it != cache.end()) return it->second.get();
    std::unique_ptr<Pixels> result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path(name).c_str())) {
        // Set between the two libpng calls: PNG_IMAGE_SIZE and the final read both go by it, so
        // each file comes out as 4 bytes per pixel whatever its own colour type.
        image.format = PNG_FORMAT_RGBA;
        auto p = std::make_unique<Pixels>();
        p->width = static_cast<int>(image.width);
        p->height = static_cast<int>(image.height);
        p->rgba.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, p->rgba.data(), 0, nullptr)) {
            // Handed over only after a complete read, so a damaged file yields null and not a
            // half-filled image.
            result = std::move(p);
        }
    }
    png_image_free(&image);
    // The map owns the pixels through a pointer, so the returned address survives later
    // insertions.
    return cache.emplace(name, std::move(result)).first->second.get();
}

}  // namespace assets
