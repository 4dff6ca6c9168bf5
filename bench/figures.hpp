// The figures the benchmarks print: percentiles of samples, a process's resident memory and threads.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace vyrn::bench {

// Nearest rank: the smallest sample with at least `fraction` of the samples at or below it; 0 for
// no samples.
inline double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// A numeric field of /proc/<pid>/status ("VmRSS", "Threads"; sizes in KiB), or -1.
inline long statusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// VmRSS from /proc/<pid>/status in KiB, or -1.
inline long residentKiB(pid_t pid) { return statusField(pid, "VmRSS"); }

// The threads of the process, or -1.
inline long threadCount(pid_t pid) { return statusField(pid, "Threads"); }

}  // namespace vyrn::bench
