// Test helpers for pixels: tolerant image comparison with a readable failure message (the two
// images are written as PNGs into the test temp dir for a look), pixel formatting and the test
// data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/render/Image.hpp"

namespace testsupport {

// The tests/data folder ($MAKEOVER_TEST_DATA).
[[nodiscard]] std::string testDataDir();

// "a=255 r=10 g=20 b=30" for a premultiplied word.
[[nodiscard]] std::string describePixel(std::uint32_t p);

// True when every channel of `a` and `b` differs by at most `tolerance`.
[[nodiscard]] bool pixelNear(std::uint32_t a, std::uint32_t b, int tolerance);

// Success when both images have the same size and at most `maxBadPixels` pixels differ in some
// channel by more than `tolerance`. On failure names the first bad pixel and how many there
// are, and saves both images as "<name>-actual.png" / "<name>-expected.png" in the temp dir.
::testing::AssertionResult imagesMatch(const eng::Image& actual, const eng::Image& expected,
                                       int tolerance, int maxBadPixels = 0,
                                       const std::string& name = "image");

// Success when the pixel at (x, y) of the image (row 0 on top) is within `tolerance`.
::testing::AssertionResult pixelAt(const eng::Image& image, int x, int y, std::uint32_t expected,
                                   int tolerance = 0);

}  // namespace testsupport
