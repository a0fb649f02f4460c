// HostArt: loading the desktop host's art and writing text with its glyph atlas.
#include "apps/HostArt.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "engine/runtime/WindowRuntime.hpp"

namespace app {
namespace {

// In the order of HostArt::Piece: load() fills m_pieces by this index and piece() reads it by the
// enum's value.
constexpr const char* kPieceFiles[] = {"banner.png",     "video-rewarded.png", "video-ad.png",
                                       "toast.png",      "icon-done.png",      "icon-info.png",
                                       "share-sheet.png"};
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
// The ellipsis' cell follows the printable ASCII ones.
constexpr int kEllipsis = kLastChar - kFirstChar + 1;
// The cell drawn for a character the atlas lacks: 63 - 32 = 31.
constexpr int kUnknown = '?' - kFirstChar;

HostArt::Image loadImage(eng::WindowRuntime& window, const std::filesystem::path& file) {
    // A missing picture is counted in the one line of load(); one that is there but does not
    // decode says why as well.
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    const std::optional<eng::Image> image = eng::Image::loadFile(file.string());
    if (!image) return {};
    const int id = window.addImage(*image);
    if (id < 0) return {};
    return {id, {static_cast<float>(image->width()), static_cast<float>(image->height())}};
}

}  // namespace

void HostArt::load(eng::WindowRuntime& window, const std::filesystem::path& assets) {
    const std::filesystem::path dir = assets / "desktop";
    int missing = 0;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        m_pieces[i] = loadImage(window, dir / kPieceFiles[i]);
        missing += m_pieces[i].id < 0 ? 1 : 0;
    }
    if (!loadGlyphs(window, dir)) ++missing;
    if (missing > 0) {
        eng::logf("host", "%d of the window's host pictures in %s cannot be used: drawn plain",
                  missing, dir.string().c_str());
    }
}

bool HostArt::loadGlyphs(eng::WindowRuntime& window, const std::filesystem::path& dir) {
    std::ifstream in(dir / "font.txt");
    std::string line;
    // One entry for each of the 95 printable characters and one for the ellipsis, 96 in all.
    std::vector<float> advances(kEllipsis + 1, 0.f);
    bool cell = false;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        if (line.starts_with("cell ")) {
            std::string word;
            float baseline = 0;
            // The order of the numbers after the word "cell" in font.txt. The baseline is read
            // only to get past it to the pad and the column count.
            words >> word >> m_cellW >> m_cellH >> baseline >> m_pad >> m_columns;
            cell = !words.fail() && m_cellW > 0 && m_cellH > 0 && m_columns > 0;
            continue;
        }
        int code = 0;
        float advance = 0;
        words >> code >> advance;
        if (words.fail() || advance < 0) return false;
        // 'A' (65) goes to index 33, the ellipsis to 95.
        const int index = code == 0x2026 ? kEllipsis : code - kFirstChar;
        if (index < 0 || index > kEllipsis) return false;
        advances[static_cast<std::size_t>(index)] = advance;
        ++seen;
    }
    if (!cell || seen != kEllipsis + 1) return false;
    // Loaded last because hasGlyphs() looks at this id alone: the text methods divide by m_cellH
    // and index m_advances only once both have been checked.
    m_glyphs = loadImage(window, dir / "font.png");
    if (m_glyphs.id < 0) return false;
    m_advances = std::move(advances);
    return true;
}

void HostArt::draw(eng::WindowPainter& painter, Piece p, const eng::Rect& target) const {
    const Image& image = piece(p);
    if (image.id < 0) return;
    painter.image(image.id, {0, 0, image.size.width, image.size.height}, target);
}

// Cuts the image into a left cap, a middle and a right cap, each cap half the image's height wide,
// and stretches only the middle along the pill. A 100x50 image on a 200x40 target has caps of 25
// drawn 20 wide, and its middle 50 drawn 160 wide.
void HostArt::drawPill(eng::WindowPainter& painter, Piece p, const eng::Rect& target) const {
    const Image& image = piece(p);
    if (image.id < 0) return;
    const float w = image.size.width;
    const float h = image.size.height;
    const float cap = h / 2;
    // Whole pixels, so that no seam shows where the pieces meet.
    const float capTarget = std::round(std::min(target.size.height / 2, target.size.width / 2));
    // On a target narrower than it is high this can round below zero: width 31 and height 40 give
    // caps of 16 and a middle of -1. The middle is then left out, and the right cap moves one
    // pixel left so that the pill still ends at 31.
    const float middle = std::round(target.size.width - 2 * capTarget);
    const float x = std::round(target.minX());
    const float y = target.minY();
    const float th = target.size.height;
    painter.image(image.id, {0, 0, cap, h}, {x, y, capTarget, th});
    if (middle > 0)
        painter.image(image.id, {cap, 0, w - 2 * cap, h}, {x + capTarget, y, middle, th});
    painter.image(image.id, {w - cap, 0, cap, h}, {x + capTarget + middle, y, capTarget, th});
}

std::vector<int> HostArt::cells(std::string_view text) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= kFirstChar && c <= kLastChar) {
            out.push_back(c - kFirstChar);
            continue;
        }
        // A UTF-8 sequence: the ellipsis, or one '?' for any other character.
        std::size_t length = 1;
        // The top bits of a lead byte tell the length of its sequence. Control characters and
        // stray continuation bytes keep length 1 and become one '?' each.
        if ((c & 0xE0u) == 0xC0u) length = 2;
        if ((c & 0xF0u) == 0xE0u) length = 3;
        if ((c & 0xF8u) == 0xF0u) length = 4;
        out.push_back(text.substr(i, length) == "\u2026" ? kEllipsis : kUnknown);
        // One less than the sequence, as the loop adds the last step; the minimum stops at the end
        // of a text cut off inside a character. For "a" and an ellipsis (4 bytes) the cells are 65
        // and 95, with i going from 1 to 3 here.
        i += std::min(length, text.size() - i) - 1;
    }
    return out;
}

float HostArt::textWidth(std::string_view text, float height) const {
    if (!hasGlyphs()) return 0;
    float width = 0;
    for (const int cell : cells(text)) width += m_advances[static_cast<std::size_t>(cell)];
    // The advances are in atlas pixels: a sum of 300 with cells 64 high, written 32 high, is 150
    // wide.
    return width * height / m_cellH;
}

std::string HostArt::fit(std::string_view text, float height, float width, bool atEnd) const {
    if (!hasGlyphs() || textWidth(text, height) <= width) return std::string(text);
    std::string ellipsis = "\u2026";
    // Whole UTF-8 characters are dropped, one at a time, from the end or the start.
    std::string kept(text);
    while (!kept.empty()) {
        if (atEnd) {
            // Steps back over continuation bytes (10xxxxxx) to the lead byte, so that a character
            // of several bytes goes as a whole.
            std::size_t cut = kept.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0u) == 0x80u) --cut;
            kept.erase(cut);
            if (textWidth(kept + ellipsis, height) <= width) return kept + ellipsis;
        } else {
            std::size_t cut = 1;
            while (cut < kept.size() && (static_cast<unsigned char>(kept[cut]) & 0xC0u) == 0x80u)
                ++cut;
            kept.erase(0, cut);
            if (textWidth(ellipsis + kept, height) <= width) return ellipsis + kept;
        }
    }
    // Reached when even the ellipsis alone is wider than `width`, so the result can still be too
    // wide.
    return ellipsis;
}

void HostArt::text(eng::WindowPainter& painter, std::string_view text, eng::Vec2 origin,
                   float height) const {
    if (!hasGlyphs()) return;
    const float scale = height / m_cellH;
    float pen = origin.x;
    for (const int cell : cells(text)) {
        // Cells run row by row: with 16 columns, 'A' (cell 33) is in column 1 of row 2.
        const float sx = static_cast<float>(cell % m_columns) * m_cellW;
        const int row = cell / m_columns;
        const float sy = static_cast<float>(row) * m_cellH;
        // Cell 0 is the space, which only moves the pen.
        if (cell != 0) {
            // Moved left by the scaled pad, so that the glyph's own left edge, not its cell's,
            // lands on the pen.
            painter.image(m_glyphs.id, {sx, sy, m_cellW, m_cellH},
                          {pen - m_pad * scale, origin.y, m_cellW * scale, height});
        }
        pen += m_advances[static_cast<std::size_t>(cell)] * scale;
    }
}

}  // namespace app
