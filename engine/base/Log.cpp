/*
 * Formats printf-style text and delivers tagged lines to the installed sink or, without one, to
 * stderr. logf formats before it calls logLine, so the mutex covers only the delivery. setLogSink
 * swaps the sink under the same mutex.
 */
#include "engine/base/Log.hpp"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace eng {
namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}

__attribute__((format(printf, 1, 0))) std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so that pass gets a copy and the writing pass below the
    // original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

}  // namespace

void logLine(std::string_view tag, std::string_view text) {
    // Held while the sink runs and not recursive, so a sink must not log or call setLogSink.
    std::lock_guard lock(logMutex());
    if (sinkSlot()) {
        sinkSlot()(tag, text);
        return;
    }
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(text.size()), text.data());
}

void logf(std::string_view tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    logLine(tag, text);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

std::string errorText(int err) { return std::generic_category().message(err); }

}  // namespace eng
