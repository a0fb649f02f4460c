// What the fuzz targets share: a check that aborts (so libFuzzer, or the replay program, reports
// the input that broke it) and a log sink that counts and drops the lines of one input, since
// the loaders promise one line per refusal and a fuzzer prints nothing it does not need to.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/base/Log.hpp"

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

// Counts the log lines while it lives; the previous sink comes back afterwards.
class LogCount {
public:
    LogCount()
        : m_previous(eng::setLogSink([this](std::string_view, std::string_view) { ++m_lines; })) {}
    ~LogCount() { eng::setLogSink(std::move(m_previous)); }
    LogCount(const LogCount&) = delete;
    LogCount& operator=(const LogCount&) = delete;
    [[nodiscard]] int lines() const { return m_lines; }

private:
    int m_lines = 0;
    eng::LogSink m_previous;
};

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                      \
    do {                                                      \
        if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); \
    } while (false)
