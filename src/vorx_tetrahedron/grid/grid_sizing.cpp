#include "vorx_tetrahedron/grid/grid_sizing.hpp"

#include <algorithm>
#include <cmath>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/grid/device/grid_levels.cuh"

namespace vorx::grid_sizing {

namespace {

/// Levels below the largest extent that a grid resolves at most.
constexpr int kResolvedLevels = 24;

}  // namespace

float baseExtent(float minExtent, float maxExtent, float boxSpan) {
  const float scale = std::max(maxExtent, boxSpan);
  const float floor = scale > 0.0f ? std::ldexp(scale, -kResolvedLevels) : 0.0f;
  const float base = std::max(minExtent, floor);
  return base > 0.0f && std::isfinite(base) ? std::max(base, kSmallestBaseExtent) : 1.0f;
}

float snapToLattice(float a, float b) {
  if (b == 0.0f) return 0.0f;
  float c = a;
  // Each loop ends: doubling reaches b or infinity, halving reaches b or 0.
  if (b > a) {
    while (b > 2.0f * c) c *= 2.0f;
  } else if (a > b) {
    while (static_cast<double>(c) / 2.0 > static_cast<double>(b) && c / 2.0f >= kSmallestBaseExtent) c /= 2.0f;
  }
  return c;
}

int levelCount(float minExtent, float maxExtent) {
  return std::max(1, levelOf(maxExtent, 0.5f * minExtent, kMaxGridLevels));
}

}  // namespace vorx::grid_sizing
