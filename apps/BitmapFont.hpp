// A 5 × 7 pixel font for the few words the desktop host view draws (its
// banner, video countdown and notices): upper-case letters (lower case is shown upper case),
// digits and a little punctuation. No font library is needed for that.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace app {

class BitmapFont {
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kAdvance = 6;  // glyph plus one column of space

    // The rows of `c` (bit 4 = leftmost column), or nullptr for a character it lacks (drawn
    // as a space).
    [[nodiscard]] static const std::array<std::uint8_t, kGlyphHeight>* glyph(char c);
    // Calls `pixel(x, y)` for each lit pixel of `text`, in font pixels from the top-left.
    static void forEachPixel(std::string_view text, const std::function<void(int x, int y)>& pixel);
    // Width of `text` in font pixels.
    [[nodiscard]] static int width(std::string_view text);
};

}  // namespace app
