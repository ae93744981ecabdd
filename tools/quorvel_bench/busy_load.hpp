#pragma once
// Other programs on a user's machine: processes that spin at normal priority
// beside the benchmark while they live, so that its workers are descheduled
// as they would be there.

#include <sys/types.h>

#include <vector>

namespace vorx::bench {

class BusyLoad {
 public:
  /// Starts `processes` spinning processes (none for 0). Each dies with this
  /// process, even if it ends without unwinding.
  explicit BusyLoad(int processes);
  /// Kills and reaps them.
  ~BusyLoad();
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

  int processes() const { return static_cast<int>(m_children.size()); }

 private:
  std::vector<pid_t> m_children;
};

}  // namespace vorx::bench
