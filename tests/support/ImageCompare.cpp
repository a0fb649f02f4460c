/*
 * Compares images channel by channel and returns gtest assertion results, so the calling test
 * reports the details itself. Both checks share one per-pixel tolerance test and one pixel
 * formatter. Each checks size or bounds first, so that pixels are read only at coordinates the
 * image has.
 */
#include "ImageCompare.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/render/Pixel.hpp"

namespace testsupport {

std::string testDataDir() {
    // TestEnvironment.cpp gives it a default, so binaries run by hand find it too.
    const char* env = std::getenv("MAKEOVER_TEST_DATA");
    return env ? env : "";
}

std::string describePixel(std::uint32_t p) {
    char text[64];
    std::snprintf(text, sizeof text, "a=%u r=%u g=%u b=%u", eng::px::alpha(p), eng::px::red(p),
                  eng::px::green(p), eng::px::blue(p));
    return text;
}

// Shifts of 0, 8, 16 and 24 visit the four bytes, alpha included, whatever their channel order.
// For 0xff102030 and 0xff102233 the differences are 3, 2, 0 and 0, so tolerance 3 accepts them and
// 2 does not. The casts to int keep the subtraction signed.
bool pixelNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xffu);
        const int cb = static_cast<int>((b >> shift) & 0xffu);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

::testing::AssertionResult imagesMatch(const eng::Image& actual, const eng::Image& expected,
                                       int tolerance, int maxBadPixels, const std::string& name) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    }
    int bad = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (pixelNear(actual.pixel(x, y), expected.pixel(x, y), tolerance)) continue;
            // Only the first bad pixel in row order is remembered, but the scan goes on so that
            // the message can give the full count.
            if (bad++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    // Past this line bad is at least 1, provided maxBadPixels is not negative, so firstX and
    // firstY are real coordinates.
    if (bad <= maxBadPixels) return ::testing::AssertionSuccess();
    // The name becomes part of the file names, so comparisons sharing a name overwrite each
    // other's images.
    const std::string base = ::testing::TempDir() + name;
    const bool saved =
        actual.savePng(base + "-actual.png") && expected.savePng(base + "-expected.png");
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixels off by more than " << tolerance << " (allowed "
           << maxBadPixels << "); first at (" << firstX << ", " << firstY
           << "): " << describePixel(actual.pixel(firstX, firstY)) << ", expected "
           << describePixel(expected.pixel(firstX, firstY))
           << (saved ? "; images saved as " + base + "-{actual,expected}.png" : std::string());
}

::testing::AssertionResult pixelAt(const eng::Image& image, int x, int y, std::uint32_t expected,
                                   int tolerance) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        return ::testing::AssertionFailure()
               << "(" << x << ", " << y << ") outside " << image.width() << "x" << image.height();
    }
    const std::uint32_t got = image.pixel(x, y);
    if (pixelNear(got, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << describePixel(got) << ", expected "
           << describePixel(expected) << " ±" << tolerance;
}

}  // namespace testsupport
