// Bilinear samples of an image drawn at exactly twice its size, as pixman's bilinear filter
// takes them with its edges padded (7-bit weights, the sum truncated), at a fraction of the
// cost of pixman's general scaled path. Screen-fit art at a tablet's 1536 x 2048 is drawn at
// twice its design size, so this is most of what a frame nobody keeps (a grab, a snapshot)
// spends its time on.
//
// At twice the size every sample lands a quarter texel off a texel centre, so its weights are
// 3/4 and 1/4 each way and the sample is (9·near + 3·beside + 3·below + 1·corner) / 16,
// truncated: pixman's integer sum with the common factor 1024 taken out, the same bits.
// Three implementations give those bits: SSE2 (x86-64), NEON (arm64) and portable C++ (the
// reference, or any machine built with MAKEOVER_PORTABLE_LANES); `best` is the build's.
// Internal to engine/render. Depends on the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::doubling {

struct Source {
    const std::uint32_t* pixels = nullptr;  // premultiplied words
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;  // in words
};

struct Target {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;  // in words
};

// Fills `out` with samples of `src` at twice its size. Output pixel (x, y) is the sample of
// half-texel (sx + x, sy + y): half-texel s along a row lies at texel s/2 − 1/4, so 0 and 1
// are the two halves of texel 0. Samples past the edges repeat the edge texels (pixman's
// PAD). `scratch` is working memory, kept between calls.
void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch);

// Each implementation by name, for the tests to hold against each other.
namespace portable {
void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch);
}
#if defined(__SSE2__)
namespace sse2 {
void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch);
}
#endif
#if defined(__ARM_NEON)
namespace neon {
void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch);
}
#endif

}  // namespace eng::doubling
