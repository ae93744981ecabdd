#pragma once
// Hands the benchmark files to plot_benchmarks.py (matplotlib), which draws
// the per-frame times and the scaling of the run.

#include <string>
#include <vector>

namespace vorx::bench {

/// Draws "<out>/frame_times.png" and "<out>/scaling.png" from `files`;
/// prints where they are, or why there are none. Returns whether it drew.
bool plotBenchmarks(const std::string& out, const std::vector<std::string>& files);

}  // namespace vorx::bench
