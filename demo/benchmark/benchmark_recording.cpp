/*
 * Stores benchmark measurements in one flat float vector laid out by frame, then column, then run,
 * so the runs of one frame slot and column sit side by side; record writes a row, value reads one
 * entry, and mean averages the runs of a column.
 */
#include "benchmark/benchmark_recording.hpp"

#include <algorithm>

namespace vorx::demo {

BenchmarkRecording::BenchmarkRecording(int frames, int columns, int runs)
    : m_frames(std::max(frames, 0)), m_columns(std::max(columns, 0)), m_runs(std::max(runs, 0)) {
  // Negative sizes are clamped to 0 above, so an empty recording has no storage and every access
  // is refused.
  m_values.assign(static_cast<std::size_t>(m_frames) * m_columns * m_runs, 0.0f);
}

std::size_t BenchmarkRecording::offset(int frame, int column, int run) const {
  // Example: with 4 columns and 3 runs, frame 2, column 1, run 0 sits at (2*4+1)*3+0 = 27.
  return (static_cast<std::size_t>(frame) * m_columns + column) * m_runs + run;
}

bool BenchmarkRecording::record(int frame, int run, const std::vector<float>& row) {
  if (frame < 0 || frame >= m_frames || run < 0 || run >= m_runs) return false;
  // A short row writes only its own columns; the rest keep their earlier values.
  const int stored = std::min(m_columns, static_cast<int>(row.size()));
  for (int column = 0; column < stored; ++column) m_values[offset(frame, column, run)] = row[column];
  return true;
}

float BenchmarkRecording::value(int frame, int column, int run) const {
  if (frame < 0 || frame >= m_frames || column < 0 || column >= m_columns || run < 0 || run >= m_runs) return 0.0f;
  return m_values[offset(frame, column, run)];
}

float BenchmarkRecording::mean(int frame, int column) const {
  if (m_runs == 0) return 0.0f;
  float sum = 0.0f;
  for (int run = 0; run < m_runs; ++run) sum += value(frame, column, run);
  return sum / static_cast<float>(m_runs);
}

}  // namespace vorx::demo
