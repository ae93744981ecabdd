#pragma once
// The measurements of a benchmark: one float per frame slot, column and run,
// in storage sized once when the benchmark starts.

#include <cstddef>
#include <vector>

namespace vorx::demo {

class BenchmarkRecording {
 public:
  BenchmarkRecording() = default;
  BenchmarkRecording(int frames, int columns, int runs);

  /// Stores one query's columns in a frame slot and run. A slot outside the
  /// storage stores nothing (and returns false), and columns beyond those the
  /// storage was sized for are dropped: settings changed during a run can
  /// never make it write outside its storage.
  bool record(int frame, int run, const std::vector<float>& row);

  /// The mean over the runs of one frame slot and column (0 without runs).
  float mean(int frame, int column) const;

  /// One stored value (0 outside the storage).
  float value(int frame, int column, int run) const;

  int frames() const { return m_frames; }
  int columns() const { return m_columns; }
  int runs() const { return m_runs; }

 private:
  std::size_t offset(int frame, int column, int run) const;

  int m_frames = 0;
  int m_columns = 0;
  int m_runs = 0;
  std::vector<float> m_values;
};

}  // namespace vorx::demo
