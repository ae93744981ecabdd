#pragma once
// Process-wide host state shared by the brute-force drivers, the bounding
// boxes and the grid. Used from the caller's thread only.

#include <cstdint>

#include "vorx_device/runtime.hpp"

namespace vorx::wrapper_cuda {

extern std::uint32_t numCollisionPairs;  ///< host copy of collisionCountGPU
extern std::uint32_t numSelfColPairsA;   ///< host copy of selfCollisionCountGPUA
extern std::uint32_t numSelfColPairsB;   ///< host copy of selfCollisionCountGPUB

extern float m_timeCollisionCheck;      ///< ms of the last pair check
extern float m_timeSelfCollisionCheck;  ///< ms of the last self-collision check

/// Intersection of the two objects' bounding boxes (element 0 only), written
/// by computeBBox. Empty when min > max on any axis, which is also its
/// initial value: a detection before any computeBBox finds nothing.
extern float3 bbIntersectionMin[3];
extern float3 bbIntersectionMax[3];

}  // namespace vorx::wrapper_cuda
