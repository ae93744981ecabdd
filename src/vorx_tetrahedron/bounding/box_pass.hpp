#pragma once
// What a frame's box pass hands to the detectors that read it: the
// intersection of the two objects' boxes, as a value. Each query owns its
// own, so that queries on other threads cannot change what this one sees.

#include "vorx_device/runtime.hpp"

namespace vorx {

struct BoxPass {
  float milliseconds = 0.0f;  ///< device time of the pass
  float3 lo{};                ///< intersection minimum; lo > hi on an axis when it is empty
  float3 hi{};

  /// True when the intersection is not empty on any axis (touching counts).
  bool overlap() const { return !(lo.x > hi.x || lo.y > hi.y || lo.z > hi.z); }

  /// Extent of the intersection along x, 0 when it is empty along x.
  float overlapAlongX() const { return lo.x > hi.x ? 0.0f : hi.x - lo.x; }
};

}  // namespace vorx
