// Engine assertions for programmer errors (never for bad input, which is logged and survived).
#pragma once

namespace eng::detail {
[[noreturn]] void assertFailed(const char* expr, const char* message, const char* file, int line);
}

#define ENG_ASSERT(cond, message)                                                     \
    do {                                                                              \
        if (!(cond)) ::eng::detail::assertFailed(#cond, message, __FILE__, __LINE__); \
    } while (false)
