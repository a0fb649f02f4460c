/*
 * Prints a failed assertion's message, expression and source position to stderr, then aborts the
 * process.
 */
#include "engine/base/Assert.hpp"

#include <cstdio>
#include <cstdlib>

namespace eng::detail {

void assertFailed(const char* expr, const char* message, const char* file, int line) {
    std::fprintf(stderr, "engine assert failed: %s (%s) at %s:%d\n", message, expr, file, line);
    std::abort();
}

}  // namespace eng::detail
