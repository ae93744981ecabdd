#pragma once
// The CPU device's workers: the launching thread and a pool of helper
// threads that run a range of work units with it.
//
// A launch hands out units one at a time from a shared counter, and returns
// when every unit has run, not when every helper has come by. A helper that
// the system has descheduled (another program took its core) therefore holds
// up nothing, unless it was descheduled in the middle of a unit: the caller
// and the other helpers take every unit it did not claim. A helper that
// wakes after the launch ended finds no unit left and goes back to sleep. So
// on a busy machine a frame slows by the cores it lost, not by a time slice
// per launch, as a team that waits at a barrier for all its members does.

#include <cstdint>

namespace vorx::device::cpu {

/// Runs the units [first, last) of a range.
using UnitBody = void (*)(const void* context, std::int64_t first, std::int64_t last);

/// Runs body over the units [0, count), `grain` units at a time, on the
/// calling thread and up to `workers` - 1 helpers; returns when all have run.
/// With one worker, or when every slot for concurrent launches is taken by
/// other host threads, the calling thread runs every unit itself.
void runUnits(std::int64_t count, std::int64_t grain, int workers, UnitBody body, const void* context);

/// runUnits over a callable: body(first, last).
template <typename Body>
void parallelUnits(std::int64_t count, std::int64_t grain, int workers, const Body& body) {
  runUnits(
      count, grain, workers,
      [](const void* context, std::int64_t first, std::int64_t last) { (*static_cast<const Body*>(context))(first, last); },
      &body);
}

/// Helper threads the pool has started so far (for tests).
int helperThreads();

}  // namespace vorx::device::cpu
