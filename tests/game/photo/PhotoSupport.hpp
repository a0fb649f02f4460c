// Helpers of the snapshot and photo-screen tests: opening a screen straight from the
// navigator, reading a picture the game wrote, a reference drawing of chosen nodes and the
// mean difference of two pictures over a box of the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "support/GameHarness.hpp"

namespace phototest {

// Launches and opens a screen through the navigator, past its fade.
inline void openScreen(test::GameHarness& game, void (*open)()) {
    game.launch();
    game.wait(1.0);
    open();
    game.wait(0.7);
}

// The game's writable directory.
inline std::string writable(const std::string& name) {
    return eng::Stage::instance().services().files->writablePath() + name;
}

inline std::optional<eng::Image> readWritable(const std::string& name) {
    return eng::Image::loadFile(writable(name));
}

// `nodes` drawn as they are now into a canvas of the visible size.
inline eng::Image drawingOf(std::initializer_list<eng::Node*> nodes) {
    const eng::Size size = eng::Stage::instance().visibleSize();
    eng::RenderTarget* canvas =
        eng::RenderTarget::create(static_cast<int>(size.width), static_cast<int>(size.height));
    canvas->begin();
    for (eng::Node* n : nodes) canvas->drawNode(n);
    canvas->end();
    return canvas->image();
}

// Mean absolute difference per colour channel of `a` and `b` over `box` (scene coordinates,
// y up), both composed over black as a JPEG or the screen shows them.
inline double meanDifference(const eng::Image& a, const eng::Image& b, const eng::Rect& box) {
    const int h = a.height();
    const int x0 = std::max(0, static_cast<int>(box.minX()));
    const int x1 = std::min(a.width(), static_cast<int>(box.maxX()));
    const int y0 = std::max(0, h - static_cast<int>(box.maxY()));
    const int y1 = std::min(h, h - static_cast<int>(box.minY()));
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(static_cast<int>(eng::px::red(p)) - static_cast<int>(eng::px::red(q)));
            sum +=
                std::abs(static_cast<int>(eng::px::green(p)) - static_cast<int>(eng::px::green(q)));
            sum +=
                std::abs(static_cast<int>(eng::px::blue(p)) - static_cast<int>(eng::px::blue(q)));
            n += 3;
        }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace phototest
