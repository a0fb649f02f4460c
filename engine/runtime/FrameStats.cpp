// Frame-time percentiles and peak memory.
#include "engine/runtime/FrameStats.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"

namespace eng {

// Takes its own copy of the values because it sorts them; callers keep theirs in frame order. No
// values give 0.
double FrameStats::percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double clamped = std::clamp(p, 0.0, 100.0);
    // Nearest rank: the smallest value with at least p% of the samples at or below it.
    const auto rank =
        static_cast<std::size_t>(std::ceil(clamped / 100.0 * static_cast<double>(values.size())));
    // Ranks count from 1. Four values at p50 give rank 2, so index 1; ten at p99 give ceil(9.9) =
    // 10, the largest. At p0 the rank is 0 and is raised to 1, which keeps the subtraction from
    // wrapping below zero.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Appends to three vectors that share one index per frame: the sample, its texture bytes and its
// group number. They must grow together, as the readers below use one index for all of them.
void FrameStats::add(const Sample& s, std::string_view group, std::size_t textureBytes) {
    m_samples.push_back(s);
    m_textureBytes.push_back(textureBytes);
    const auto it = std::find(m_groupNames.begin(), m_groupNames.end(), group);
    // For a new group the search ends at end(), so this distance is the index the name gets on the
    // next line: with two names known, a third is stored as 2. It has to be taken before
    // emplace_back, which may invalidate the iterator.
    m_groupOf.push_back(static_cast<std::size_t>(it - m_groupNames.begin()));
    if (it == m_groupNames.end()) m_groupNames.emplace_back(group);
}

double FrameStats::percentile(double Sample::*column, double p) const {
    std::vector<double> values;
    values.reserve(m_samples.size());
    for (const Sample& s : m_samples) values.push_back(s.*column);
    return percentile(std::move(values), p);
}

// A group that was never added matches no frame and so gives 0, like an empty run.
double FrameStats::percentile(double Sample::*column, double p, std::string_view group) const {
    std::vector<double> values;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        if (m_groupNames[m_groupOf[i]] == group) values.push_back(m_samples[i].*column);
    }
    return percentile(std::move(values), p);
}

std::uint64_t FrameStats::peakResidentBytes() {
    rusage usage{};
    // The value is the process's high-water mark, so it does not fall when memory is freed. A
    // failed call reports 0.
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // Linux reports kilobytes.
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;
}

// `only` lists indices into m_samples, each of which must be in range; null takes every frame.
std::string FrameStats::columns(const std::vector<std::size_t>* only) const {
    struct Column {
        const char* name;
        double Sample::*field;
    };
    std::string out;
    for (Column c : {Column{"update", &Sample::update}, Column{"draw", &Sample::draw},
                     Column{"total", &Sample::total}}) {
        std::vector<double> values;
        if (only) {
            for (std::size_t i : *only) values.push_back(m_samples[i].*c.field);
        } else {
            for (const Sample& s : m_samples) values.push_back(s.*c.field);
        }
        // Samples are in seconds, hence the factor 1e3 for milliseconds. The maximum is simply the
        // 100th percentile.
        out += format("%-6s  p50 %8.3f ms  p90 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", c.name,
                      percentile(values, 50) * 1e3, percentile(values, 90) * 1e3,
                      percentile(values, 99) * 1e3, percentile(values, 100) * 1e3);
    }
    return out;
}

std::string FrameStats::summary() const {
    double busy = 0;
    for (const Sample& s : m_samples) busy += s.total;
    std::string out = format("frames: %zu  busy %.3f s\n", m_samples.size(), busy);
    out += columns(nullptr);
    out += format("peak memory: %.1f MiB\n",
                  static_cast<double>(peakResidentBytes()) / (1024.0 * 1024.0));
    for (std::size_t g = 0; g < m_groupNames.size(); ++g) {
        // Filled in recording order, so front() and back() further down are the group's first and
        // last frames even if other groups came in between.
        std::vector<std::size_t> frames;
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            if (m_groupOf[i] == g) frames.push_back(i);
        }
        const std::string& name = m_groupNames[g];
        out += format("screen %s: frames %zu\n", name.empty() ? "(none)" : name.c_str(),
                      frames.size());
        out += columns(&frames);
        std::size_t most = 0;
        for (std::size_t i : frames) most = std::max(most, m_textureBytes[i]);
        // The line is left out when no frame of the group recorded texture bytes. A value above 0
        // also proves that frames is not empty, which front() and back() rely on.
        if (most > 0) {
            constexpr double kMiB = 1024.0 * 1024.0;
            out += format("textures  first %.1f MiB  last %.1f MiB  max %.1f MiB\n",
                          static_cast<double>(m_textureBytes[frames.front()]) / kMiB,
                          static_cast<double>(m_textureBytes[frames.back()]) / kMiB,
                          static_cast<double>(most) / kMiB);
        }
    }
    return out;
}

}  // namespace eng
