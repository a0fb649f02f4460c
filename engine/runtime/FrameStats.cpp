// Frame-time percentiles and peak memory.
#include "engine/runtime/FrameStats.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"

namespace eng {

double FrameStats::percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double clamped = std::clamp(p, 0.0, 100.0);
    // Nearest rank: the smallest value with at least p% of the samples at or below it.
    const auto rank =
        static_cast<std::size_t>(std::ceil(clamped / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double FrameStats::percentile(double Sample::*column, double p) const {
    std::vector<double> values;
    values.reserve(m_samples.size());
    for (const Sample& s : m_samples) values.push_back(s.*column);
    return percentile(std::move(values), p);
}

std::uint64_t FrameStats::peakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // Linux reports kilobytes.
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;
}

std::string FrameStats::summary() const {
    std::string out = format("frames: %zu\n", m_samples.size());
    struct Column {
        const char* name;
        double Sample::*field;
    };
    for (Column c : {Column{"update", &Sample::update}, Column{"draw", &Sample::draw},
                     Column{"total", &Sample::total}}) {
        out += format("%-6s  p50 %8.3f ms  p90 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", c.name,
                      percentile(c.field, 50) * 1e3, percentile(c.field, 90) * 1e3,
                      percentile(c.field, 99) * 1e3, percentile(c.field, 100) * 1e3);
    }
    out += format("peak memory: %.1f MiB\n",
                  static_cast<double>(peakResidentBytes()) / (1024.0 * 1024.0));
    return out;
}

}  // namespace eng
