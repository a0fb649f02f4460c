// Art that stops at its image edge is cut there: a stroke, a fill or a drop shadow that reaches
// the outer row or column of pixels ends in a straight line the player sees on whatever is
// behind it. Only the images that are meant to fill their edges (backgrounds, bars, and figures
// whose edge lies off screen or under something the game always draws over it) may do so, and
// only on the sides named here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "AssetFiles.hpp"

namespace {

// Alpha above this on the border counts as drawn. A Gaussian shadow's far tail and the
// anti-aliasing a curve leaves near the edge stay below it, and at 8 / 255 (3 %) nothing shows
// on any backdrop; a stroke or a fill that touches the edge, or a drop shadow cut anywhere near
// its body, is far above it.
constexpr int kMaxBorderAlpha = 8;

enum Side : unsigned { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8, kAll = 15 };

struct Bleed {
    const char* name;
    unsigned sides;
    const char* why;
};

const Bleed kBleeds[] = {
    {"bg.png", kAll, "full-screen background"},
    {"loading_bg.png", kAll, "full-screen background"},
    {"selection_bg.png", kAll, "full-screen background"},
    {"spa_bg.png", kAll, "full-screen background"},
    {"makeup_bg.png", kAll, "full-screen background"},
    {"dressup_bg.png", kAll, "full-screen background"},
    {"black_screen.png", kAll, "full-screen dimmer under the alert and the poster"},
    {"table.png", kBottom | kLeft | kRight, "screen-wide bar along the bottom edge"},
    {"loadnig_line_inside.png", kAll,
     "the loading bar's fill: a pill the size of its image, shown cropped to the progress"},
    {"model.png", kBottom, "stands with its lowest 95 px below the screen"},
    {"spa_model.png", kBottom | kLeft | kRight,
     "shoulders run on under the table that covers the screen's lowest 185 px"},
    {"makeup_model.png", kAll,
     "shoulders run on under the table; the crown lies under the hair sprite, always shown"},
    {"desktop/banner.png", kAll, "the window's strip under the game, stretched over all of it"},
    {"desktop/share-sheet.png", kBottom | kLeft | kRight,
     "a sheet as wide as the game, rising from its bottom edge"},
};

unsigned bleedingSides(const std::string& name) {
    for (const Bleed& b : kBleeds) {
        if (name == b.name) return b.sides;
    }
    return 0;
}

struct EdgeFinding {
    int count = 0;
    int first = -1;  // span along the edge, from the left or from the top
    int last = -1;
    int strongest = 0;
};

// Alpha of pixel (x, y), y counted from the top as the rows are stored.
int alphaOf(const assets::Pixels& p, int x, int y) {
    return p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                   static_cast<std::size_t>(x)) *
                      4 +
                  3];
}

EdgeFinding scanEdge(const assets::Pixels& p, Side side) {
    EdgeFinding f;
    const bool horizontal = side == kTop || side == kBottom;
    const int length = horizontal ? p.width : p.height;
    for (int i = 0; i < length; ++i) {
        const int x = horizontal ? i : (side == kLeft ? 0 : p.width - 1);
        const int y = horizontal ? (side == kTop ? 0 : p.height - 1) : i;
        const int a = alphaOf(p, x, y);
        if (a <= kMaxBorderAlpha) continue;
        if (f.count++ == 0) f.first = i;
        f.last = i;
        f.strongest = std::max(f.strongest, a);
    }
    return f;
}

TEST(AssetImages, ArtIsNotCutAtTheImageEdges) {
    struct Edge {
        Side side;
        const char* label;
        const char* along;
    };
    const Edge edges[] = {{kTop, "top", "x"},
                          {kBottom, "bottom", "x"},
                          {kLeft, "left", "y from the top"},
                          {kRight, "right", "y from the top"}};
    int images = 0;
    for (const auto& [name, e] : assets::manifest()) {
        if (e.kind != "image") continue;
        const assets::Pixels* p = assets::pixels(name);
        if (p == nullptr) continue;  // AssetImages.DecodeWithLibpngAndAreNotBlank reports it
        ++images;
        const unsigned allowed = bleedingSides(name);
        for (const Edge& edge : edges) {
            if (allowed & edge.side) continue;
            const EdgeFinding f = scanEdge(*p, edge.side);
            EXPECT_EQ(f.count, 0) << name << ": " << f.count << " pixels on the " << edge.label
                                  << " edge are drawn (" << edge.along << " " << f.first << " to "
                                  << f.last << ", alpha up to " << f.strongest << ")";
        }
    }
    EXPECT_GT(images, 0) << "no images found in " << assets::dir();
}

}  // namespace
