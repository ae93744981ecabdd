#pragma once
// A benchmark's file: "<folder>/benchmark_data/<method>_<block size>_<overlap
// test>_<hash>_<self-col|no-self-col>_<n>.csv", a header block, a column line
// and one row of run means per frame slot.

#include <optional>
#include <string>
#include <vector>

#include "benchmark/benchmark_recording.hpp"

namespace vorx::demo {

/// Everything the file says besides the measurements.
struct BenchmarkHeader {
  std::string sceneName;
  std::string methodKey;
  unsigned blockSize = 0;
  std::string overlapTestKey;
  bool selfCollisions = false;
  std::string hashingKey;
  std::optional<float> computeGlobalDataTime;  ///< written for the grid methods only
  int frameCount = 0;
  int runsPerFrame = 0;
  std::size_t tetsA = 0, tetsB = 0, verticesA = 0, verticesB = 0;
  std::vector<std::string> columns;  ///< the recorded columns, after "frame"
};

/// The first "<folder>/benchmark_data/..._<n>.csv", n = 1, 2, ..., that does
/// not exist; nothing when the file system cannot tell or n runs out.
std::optional<std::string> nextBenchmarkPath(const std::string& folder, const BenchmarkHeader& header);

/// Writes the file into a new path under `folder` (creating its
/// "benchmark_data" directory) and returns that path. Existing files are
/// never overwritten. When no file can be created it prints "ERROR opening
/// benchmark file! Aborting..." and returns nothing; it never throws.
std::optional<std::string> writeBenchmarkFile(const std::string& folder, const BenchmarkHeader& header,
                                              const BenchmarkRecording& recording);

}  // namespace vorx::demo
