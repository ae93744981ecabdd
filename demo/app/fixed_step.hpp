#pragma once
// The main loop's clock arithmetic: fixed update steps paid out of the time
// that has passed, and the frame cap.

#include <chrono>

namespace vorx::rendering {

using Milliseconds = std::chrono::milliseconds;
using Nanoseconds = std::chrono::nanoseconds;

/// The step of `updatesPerSecond` updates, rounded to whole ms: 33 ms at 30.
Milliseconds stepLength(int updatesPerSecond);

/// The shortest frame at `maxFrameRate` frames per second, whole ms: 13 ms at 75.
Milliseconds frameLength(int maxFrameRate);

/// Pays out fixed steps for the time that passes. At most `maxStepsPerFrame`
/// are paid per frame: when updates take longer than the step (a large
/// scene's query, a benchmark), time beyond them is dropped instead of
/// queueing updates that would never let a frame be drawn again.
class FixedStepClock {
 public:
  FixedStepClock(Milliseconds step, int maxStepsPerFrame) : m_step(step), m_maxSteps(maxStepsPerFrame) {}

  /// Adds the time since the last frame and returns how many updates to run now.
  int stepsFor(Nanoseconds elapsed);

  Nanoseconds lag() const { return m_lag; }

 private:
  Nanoseconds m_step;
  int m_maxSteps;
  Nanoseconds m_lag{0};
};

}  // namespace vorx::rendering
