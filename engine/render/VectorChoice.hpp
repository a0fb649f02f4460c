// Which of the engine's three implementations of a vector loop a build uses, as the name of
// its namespace: `sse2` on x86-64, `neon` on arm64, `portable` elsewhere or when the build
// asks for MAKEOVER_PORTABLE_LANES (every loop the plain C++ the tests hold the others to).
// A file with all three says `namespace best = MAKEOVER_VECTOR_BEST;`.
#pragma once

#if defined(MAKEOVER_PORTABLE_LANES) && MAKEOVER_PORTABLE_LANES
#define MAKEOVER_VECTOR_BEST portable
#elif defined(__SSE2__)
#define MAKEOVER_VECTOR_BEST sse2
#elif defined(__ARM_NEON)
#define MAKEOVER_VECTOR_BEST neon
#else
#define MAKEOVER_VECTOR_BEST portable
#endif
