// Frame-time statistics for a run: the wall time of each frame's update, draw and total, and
// a summary with percentiles and the process's peak memory. Runtimes time their frames with
// FrameTimer (a steady clock) and print the summary at the end of the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class FrameStats {
public:
    struct Sample {
        double update = 0;  // seconds
        double draw = 0;
        double total = 0;
    };

    void add(const Sample& s) { m_samples.push_back(s); }
    [[nodiscard]] std::size_t count() const { return m_samples.size(); }
    [[nodiscard]] const std::vector<Sample>& samples() const { return m_samples; }

    // Nearest-rank percentile (p in 0..100) of one column; 0 with no samples.
    [[nodiscard]] static double percentile(std::vector<double> values, double p);
    [[nodiscard]] double percentile(double Sample::*column, double p) const;

    // Peak resident memory of this process in bytes (getrusage), 0 if unknown.
    [[nodiscard]] static std::uint64_t peakResidentBytes();

    // A few lines: frame count, then p50 / p90 / p99 / max in milliseconds for update, draw
    // and total, then the peak memory.
    [[nodiscard]] std::string summary() const;

private:
    std::vector<Sample> m_samples;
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
