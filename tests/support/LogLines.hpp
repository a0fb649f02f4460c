// Every line the engine logs while the object lives, as "tag: text", kept from the output.
// Header-only, for tests that check what was said.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Log.hpp"

namespace test {

class LogLines {
public:
    LogLines() {
        m_previous = eng::setLogSink([this](std::string_view tag, std::string_view text) {
            m_lines.push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~LogLines() { eng::setLogSink(m_previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

private:
    eng::LogSink m_previous;
    std::vector<std::string> m_lines;
};

}  // namespace test
