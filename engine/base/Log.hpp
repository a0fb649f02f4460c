// The engine's log: one line with a tag. Goes to stderr unless a sink is installed (the
// headless runtime records every line; the platform service forwards to its own output).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

using LogSink = std::function<void(std::string_view tag, std::string_view text)>;

// Writes one line. Safe to call from any thread; sinks are called under a lock.
void logLine(std::string_view tag, std::string_view text);
// printf-style convenience.
void logf(std::string_view tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Replaces the sink; an empty sink restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The text of an errno value. Unlike strerror, safe beside other threads.
std::string errorText(int err);

}  // namespace eng
