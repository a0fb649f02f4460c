// Comparing the frame on screen with a reference image for `expect shot`: how many pixels have
// a channel that differs by more than a tolerance, the largest such difference, and a picture
// of where they are. Depends on eng::Image only.
#pragma once

#include <cstddef>

#include "engine/render/Image.hpp"

namespace app {

struct FrameDifference {
    bool sameSize = true;
    std::size_t pixels = 0;  // pixels with some channel off by more than the tolerance
    int largest = 0;         // the largest channel difference among them (0 when none)
};

// Channel by channel (alpha, red, green, blue of the premultiplied words).
[[nodiscard]] FrameDifference compareFrames(const eng::Image& actual, const eng::Image& reference,
                                            int tolerance);

// The reference dimmed to grey, with each differing pixel in red, brighter the larger its
// difference. Empty when the sizes differ.
[[nodiscard]] eng::Image differenceImage(const eng::Image& actual, const eng::Image& reference,
                                         int tolerance);

}  // namespace app
