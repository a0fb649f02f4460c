// A frame shrunk for showing: the window on a screen smaller than the game draws the game's
// frame at a fraction of its size, 60 times a second, on the CPU when there is no graphics
// card (a virtual X server, a remote desktop). Bilinear with 7-bit weights, rounded, edges
// padded; each output row depends on its own position only, so the rows a changed band of the
// frame reaches can be redone alone and give what a whole shrink would. Separable: each output
// row mixes two source rows once (rounded to 8 bits), then every output pixel two of those.
// SSE2 where the build has it, AVX2 where the processor has it too, as VectorChoice chooses
// (the portable loop on the portable lanes); each gives the portable loop's bytes, which the
// tests hold them to.
// Depends on VectorChoice and the engine's asserts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/VectorChoice.hpp"

namespace eng {

class FrameShrink {
public:
    // From srcWidth × srcHeight to width × height, each no larger than its source side.
    FrameShrink(int srcWidth, int srcHeight, int width, int height);

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }

    // The loop's forms (the plain one is portable C++); the best this build on this processor
    // has is used by rows().
    using Loop = vector::Form;
    [[nodiscard]] static bool has(Loop loop) { return vector::has(loop); }

    // Output rows [y0, y1) from `src` into `dst` (strides in words).
    void rows(const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* dst,
              std::ptrdiff_t dstStride, int y0, int y1);
    // The same through `loop`, which the build and processor must have (the tests).
    void rows(Loop loop, const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* dst,
              std::ptrdiff_t dstStride, int y0, int y1);
    // Output rows [y0, y1), within the output, into `band`, whose first row is row y0 (the
    // memory of those rows alone, as a texture locked over them hands it out).
    void band(const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* band,
              std::ptrdiff_t bandStride, int y0, int y1);

    // The output rows that source rows [y0, y1) reach (empty when they are).
    [[nodiscard]] std::pair<int, int> reach(int y0, int y1) const;

    // Where an output column or row samples.
    struct Tap {
        int at;      // the first of the two source pixels (the second is at + 1, padded)
        int weight;  // of the second, in 1/128
    };

private:
    static std::vector<Tap> taps(int from, int to);
    // Output rows [y0, y1), within the output, through `loop` into `band` (row y0 first).
    void shrink(Loop loop, const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* band,
                std::ptrdiff_t bandStride, int y0, int y1);
    // There is no NEON form: arm64 takes the plain loop.
    [[nodiscard]] static Loop best() { return vector::bestForm(); }

    int m_srcWidth, m_srcHeight, m_width, m_height;
    std::vector<Tap> m_columns, m_rows;
    // A row of vertical mixes: four 16-bit lanes a source pixel, one padding pixel more.
    std::vector<std::uint64_t> m_sums;
    // The vector loops' column weights: for each four columns, the weights of their left
    // pixels (four lanes a column), then of their right ones.
    std::vector<std::uint16_t> m_weights;
};

}  // namespace eng
