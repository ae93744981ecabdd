/*
 * Turns rates into whole-millisecond lengths and pays out fixed steps from the accumulated lag.
 */
#include "app/fixed_step.hpp"

namespace vorx::rendering {

Milliseconds stepLength(int updatesPerSecond) {
  const float dt = 1.0f / static_cast<float>(updatesPerSecond);
  return Milliseconds(static_cast<long long>(1000.0f * dt + 0.5f));
}

Milliseconds frameLength(int maxFrameRate) {
  return Milliseconds(static_cast<long long>(1000.0f / static_cast<float>(maxFrameRate) + 0.5f));
}

int FixedStepClock::stepsFor(Nanoseconds elapsed) {
  if (elapsed.count() > 0) m_lag += elapsed;
  int steps = 0;
  // With a 33 ms step, a cap of 3, no lag and 150 ms elapsed, three steps leave 51 ms, which the
  // modulo below cuts to 18 ms.
  while (m_lag >= m_step && steps < m_maxSteps) {
    m_lag -= m_step;
    ++steps;
  }
  if (m_lag >= m_step) m_lag = m_lag % m_step;  // what could not be caught up is dropped
  return steps;
}

}  // namespace vorx::rendering
