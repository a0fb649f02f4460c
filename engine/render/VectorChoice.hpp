// Which implementation of a vector loop the engine runs, chosen here for every loop of it.
//
// At build time, the name of a namespace: `sse2` on x86-64, `neon` on arm64, `portable`
// elsewhere or when the build asks for MAKEOVER_PORTABLE_LANES (every loop the plain C++ the
// tests hold the others to). A file with all three says `namespace best = MAKEOVER_VECTOR_BEST;`.
//
// At run time, AVX2 for a loop that has such a form beside its SSE2 one (the frame shrink):
// MAKEOVER_VECTOR_AVX2 says the build can hold one (its functions carry MAKEOVER_AVX2),
// vector::hasAvx2() whether this processor runs it, vector::takesAvx2() whether the best choice
// is to (not on the portable lanes). vector::kBest names the build's choice for a loop that
// picks its form at run time; vector::Form, has() and bestForm() are that choice for a loop
// with SSE2 and AVX2 forms beside its plain one.
// Depends on the compiler's predefined macros only.
#pragma once

#if defined(MAKEOVER_PORTABLE_LANES) && MAKEOVER_PORTABLE_LANES
#define MAKEOVER_VECTOR_BEST portable
#define MAKEOVER_VECTOR_LANES Portable
#elif defined(__SSE2__)
#define MAKEOVER_VECTOR_BEST sse2
#define MAKEOVER_VECTOR_LANES Sse2
#elif defined(__ARM_NEON)
#define MAKEOVER_VECTOR_BEST neon
#define MAKEOVER_VECTOR_LANES Neon
#else
#define MAKEOVER_VECTOR_BEST portable
#define MAKEOVER_VECTOR_LANES Portable
#endif

#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define MAKEOVER_VECTOR_AVX2 1
// A function compiled for AVX2 in a build for plain x86-64; called only when hasAvx2().
#define MAKEOVER_AVX2 __attribute__((target("avx2")))
// The same for a helper inlined into such functions (GCC gives a lambda inside one the
// default target, so helpers carry the target themselves).
#define MAKEOVER_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))
#else
#define MAKEOVER_VECTOR_AVX2 0
#endif

namespace eng::vector {

enum class Lanes { Portable, Sse2, Neon };
// The lanes MAKEOVER_VECTOR_BEST names, for code that picks a form at run time.
inline constexpr Lanes kBest = Lanes::MAKEOVER_VECTOR_LANES;

// This build holds AVX2 forms and this processor runs them.
[[nodiscard]] inline bool hasAvx2() {
#if MAKEOVER_VECTOR_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// A loop with an AVX2 form runs it: the processor has it and the build draws on its best lanes.
[[nodiscard]] inline bool takesAvx2() { return kBest == Lanes::Sse2 && hasAvx2(); }

// The forms of a loop written by hand for x86 beside its plain one (the build's lanes, or plain
// C++): SSE2, and AVX2 chosen at run time.
enum class Form { Plain, Sse2, Avx2 };

// This build and processor run `form`.
[[nodiscard]] inline bool has(Form form) {
    switch (form) {
        case Form::Plain:
            return true;
        case Form::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case Form::Avx2:
            return hasAvx2();
    }
    return false;
}

// The fastest form here: AVX2 where taken, SSE2 on SSE2 lanes, else the plain one.
[[nodiscard]] inline Form bestForm() {
    static const Form form = takesAvx2()            ? Form::Avx2
                             : kBest == Lanes::Sse2 ? Form::Sse2
                                                    : Form::Plain;
    return form;
}

}  // namespace eng::vector
