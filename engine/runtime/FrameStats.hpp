// Frame-time statistics for a run: the wall time of each frame's update, draw and total, and
// a summary with percentiles and the process's peak memory. Runtimes time their frames with
// FrameTimer (a steady clock) and print the summary at the end of the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FrameStats {
public:
    struct Sample {
        double update = 0;  // seconds
        double draw = 0;
        double total = 0;
    };

    // A frame's sample; `group` names what was running (the screen's class), "" none;
    // `textureBytes` what the texture cache held after it (0: not measured).
    void add(const Sample& s, std::string_view group = {}, std::size_t textureBytes = 0);
    [[nodiscard]] std::size_t count() const { return m_samples.size(); }
    [[nodiscard]] const std::vector<Sample>& samples() const { return m_samples; }
    // The groups in the order they first came.
    [[nodiscard]] const std::vector<std::string>& groups() const { return m_groupNames; }

    // Nearest-rank percentile (p in 0..100) of one column; 0 with no samples.
    [[nodiscard]] static double percentile(std::vector<double> values, double p);
    [[nodiscard]] double percentile(double Sample::*column, double p) const;
    // The same over the frames of one group.
    [[nodiscard]] double percentile(double Sample::*column, double p, std::string_view group) const;

    // Peak resident memory of this process in bytes (getrusage), 0 if unknown.
    [[nodiscard]] static std::uint64_t peakResidentBytes();

    // A few lines: frame count and the time they took (update and draw), then p50 / p90 / p99 / max
    // in milliseconds for update, draw and total, then the peak memory; then the same per group
    // ("screen NAME: frames N", with the texture bytes at its first and last frame and at most,
    // when measured).
    [[nodiscard]] std::string summary() const;

private:
    [[nodiscard]] std::string columns(const std::vector<std::size_t>* only) const;

    std::vector<Sample> m_samples;
    std::vector<std::size_t> m_groupOf;       // per sample, an index into m_groupNames
    std::vector<std::size_t> m_textureBytes;  // per sample
    std::vector<std::string> m_groupNames;
};

// Steady-clock stopwatch for the phases of one frame.
class FrameTimer {
public:
    FrameTimer() : m_last(std::chrono::steady_clock::now()) {}
    // Seconds since construction or the previous lap.
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        return s;
    }

private:
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace eng
