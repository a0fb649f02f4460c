// Frame comparison for `expect shot`.
#include "apps/FrameCompare.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace app {
namespace {

// Takes the largest of the four byte differences, not their sum: 0xff102030 against 0xff182028
// differs by 8, 0 and 8 in colour and gives 8.
int channelDifference(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Made signed before the subtraction, which in unsigned would wrap for ca below cb.
        const int ca = static_cast<int>((a >> shift) & 0xffu);
        const int cb = static_cast<int>((b >> shift) & 0xffu);
        largest = std::max(largest, std::abs(ca - cb));
    }
    return largest;
}

std::size_t pixelCount(const eng::Image& image) {
    return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
}

}  // namespace

FrameDifference compareFrames(const eng::Image& actual, const eng::Image& reference,
                              int tolerance) {
    FrameDifference d;
    if (actual.width() != reference.width() || actual.height() != reference.height()) {
        // pixels and largest stay 0 here, so a caller must look at sameSize before reading 0 as a
        // match.
        d.sameSize = false;
        return d;
    }
    const std::uint32_t* a = actual.pixels();
    const std::uint32_t* r = reference.pixels();
    for (std::size_t i = 0, n = pixelCount(actual); i < n; ++i) {
        const int diff = channelDifference(a[i], r[i]);
        // A difference equal to tolerance counts as the same.
        if (diff <= tolerance) continue;
        ++d.pixels;
        d.largest = std::max(d.largest, diff);
    }
    return d;
}

eng::Image differenceImage(const eng::Image& actual, const eng::Image& reference, int tolerance) {
    if (actual.width() != reference.width() || actual.height() != reference.height()) return {};
    eng::Image out(reference.width(), reference.height());
    const std::uint32_t* a = actual.pixels();
    const std::uint32_t* r = reference.pixels();
    std::uint32_t* o = out.pixels();
    for (std::size_t i = 0, n = pixelCount(reference); i < n; ++i) {
        const int diff = channelDifference(a[i], r[i]);
        if (diff > tolerance) {
            // Multiplied before dividing to keep precision in integers: a difference of 51 gives
            // 160 + 19 = 179, and 255 gives 255, the channel's top.
            const auto red = static_cast<std::uint32_t>(160 + diff * 95 / 255);
            o[i] = 0xff000000u | (red << 16) | 0x1010u;
            continue;
        }
        // Premultiplied, so the grey of a see-through pixel is already darkened by its alpha.
        const std::uint32_t p = r[i];
        const std::uint32_t luma =
            (((p >> 16) & 0xffu) * 3 + ((p >> 8) & 0xffu) * 6 + (p & 0xffu)) / 10;
        // The weights add up to 10, so luma is at most 255 and grey runs from 40 to 125, below the
        // 160 where red starts.
        const std::uint32_t grey = 40 + luma / 3;
        o[i] = 0xff000000u | (grey << 16) | (grey << 8) | grey;
    }
    return out;
}

}  // namespace app
