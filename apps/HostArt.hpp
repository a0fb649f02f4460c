// The desktop host view's art: the images the asset generator draws for it (assets/desktop/:
// the banner, the video cards, the toast, its icons, the share sheet) made into window images,
// and a line of text written with the glyph atlas desktop/font.png by the advances of
// desktop/font.txt, at any height. Text is UTF-8; a character the atlas lacks shows as '?'.
// Art that cannot be loaded is said in one log line and then left out (the view draws plain
// fills instead).
//
// Depends on the WindowRuntime (its images and painter) and the engine's image decoder.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.hpp"

namespace eng {
class WindowPainter;
class WindowRuntime;
}  // namespace eng

namespace app {

class HostArt {
public:
    enum class Piece { Banner, VideoRewarded, VideoAd, Toast, IconDone, IconInfo, ShareSheet };

    // A window image and its size in image pixels; id -1 when it could not be loaded.
    struct Image {
        int id = -1;
        eng::Size size;
    };

    // Loads every piece and the glyphs from `assets`/desktop/ into `window`.
    void load(eng::WindowRuntime& window, const std::filesystem::path& assets);

    [[nodiscard]] const Image& piece(Piece p) const { return m_pieces[static_cast<int>(p)]; }
    [[nodiscard]] bool has(Piece p) const { return piece(p).id >= 0; }
    [[nodiscard]] bool hasGlyphs() const { return m_glyphs.id >= 0; }

    // Draws the piece stretched over `target`.
    void draw(eng::WindowPainter& painter, Piece p, const eng::Rect& target) const;
    // Draws a pill (the toast) whose round ends keep their shape however wide it is.
    void drawPill(eng::WindowPainter& painter, Piece p, const eng::Rect& target) const;

    // The width of `text` written `height` window pixels high (the height of a glyph cell).
    [[nodiscard]] float textWidth(std::string_view text, float height) const;
    // `text` shortened to fit `width`: the end kept after a leading ellipsis, or (atEnd) the
    // start kept before a trailing one.
    [[nodiscard]] std::string fit(std::string_view text, float height, float width,
                                  bool atEnd) const;
    // Writes `text` with its cells' top-left corner at `origin`, `height` pixels high.
    void text(eng::WindowPainter& painter, std::string_view text, eng::Vec2 origin,
              float height) const;

private:
    // The atlas's cell for each character of `text`, in order.
    [[nodiscard]] std::vector<int> cells(std::string_view text) const;
    [[nodiscard]] bool loadGlyphs(eng::WindowRuntime& window, const std::filesystem::path& dir);

    std::array<Image, 7> m_pieces{};
    Image m_glyphs;
    // The atlas: cell size, the glyph's left edge in its cell, and per character (32..126,
    // then the ellipsis) its advance in atlas pixels.
    float m_cellW = 0, m_cellH = 0, m_pad = 0;
    int m_columns = 16;
    std::vector<float> m_advances;
};

}  // namespace app
