// Platform: the tagged log with its optional record, the message box hook and a Mersenne
// twister behind arc4random (seeded from the system's entropy unless a run seeds it).
#include "engine/services/Platform.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/base/Log.hpp"

namespace eng {

Platform::Platform(Clock clock) : m_clock(std::move(clock)), m_random(std::random_device{}()) {}

void Platform::log(std::string_view tag, std::string_view text) {
    logLine(tag, text);
    // While capturing, the engine log's sink has recorded the line already.
    if (!m_capturing) record(tag, text);
}

void Platform::record(std::string_view tag, std::string_view text) {
    std::lock_guard lock(m_mutex);
    if (m_recording) m_log.push_back({now(), std::string(tag), std::string(text)});
}

void Platform::captureEngineLog(bool echo) {
    m_capturing = true;
    setLogSink([this, echo](std::string_view tag, std::string_view text) {
        record(tag, text);
        if (echo) {
            std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tag.size()), tag.data(),
                         static_cast<int>(text.size()), text.data());
        }
    });
}

void Platform::releaseEngineLog() {
    if (!m_capturing) return;
    setLogSink({});
    m_capturing = false;
}

Platform::~Platform() { releaseEngineLog(); }

void Platform::setRecording(bool on) {
    std::lock_guard lock(m_mutex);
    m_recording = on;
}

std::vector<Platform::LogRecord> Platform::logRecords() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

bool Platform::logContains(std::string_view text) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_log.begin(), m_log.end(),
                       [&](const LogRecord& r) { return r.text.find(text) != std::string::npos; });
}

void Platform::messageBox(std::string_view title, std::string_view text) {
    MessageBoxHook hook;
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({now(), std::string(title), std::string(text)});
        hook = m_boxHook;
    }
    // The hook may block (a real modal box), so it runs outside the lock.
    if (hook) {
        hook(title, text);
    } else {
        logf("platform", "message box: %.*s: %.*s", static_cast<int>(title.size()), title.data(),
             static_cast<int>(text.size()), text.data());
    }
}

void Platform::setMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(m_mutex);
    m_boxHook = std::move(hook);
}

std::vector<Platform::MessageBoxRecord> Platform::messageBoxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::uint32_t Platform::arc4random() {
    std::lock_guard lock(m_mutex);
    return static_cast<std::uint32_t>(m_random());
}

void Platform::seed(std::uint32_t value) {
    std::lock_guard lock(m_mutex);
    m_random.seed(value);
}

}  // namespace eng
