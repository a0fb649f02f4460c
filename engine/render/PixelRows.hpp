// Rows of pixels between PNG's byte order and the engine's words: straight R G B A bytes to
// premultiplied 0xAARRGGBB words (decoding art) and back (encoding frames and saves), and the
// words with their red and blue bytes swapped, premultiplied still (bytes R G B A: a host's
// RGBA 8888 buffer, written at every changed frame). Each
// channel is premultiplied exactly as px::premultiply rounds it and brought back exactly as
// px::unpremultiplyChannel does, so the vector forms (SSE2 on x86-64, NEON on arm64) and the
// portable one give the same bytes; `best` is the build's, the others are there for the
// tests to hold against the portable one.
// Internal to engine/render. Depends on the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/VectorChoice.hpp"

namespace eng::rows {

namespace portable {
void premultiply(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count);
void unpremultiply(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count);
void swapRedBlue(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count);
}  // namespace portable
#if defined(__SSE2__)
namespace sse2 {
void premultiply(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count);
void unpremultiply(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count);
void swapRedBlue(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count);
}  // namespace sse2
#endif
#if defined(__ARM_NEON)
namespace neon {
void premultiply(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count);
void unpremultiply(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count);
void swapRedBlue(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count);
}  // namespace neon
#endif

namespace best = MAKEOVER_VECTOR_BEST;

}  // namespace eng::rows
