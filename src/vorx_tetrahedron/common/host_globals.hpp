#pragma once
// The host view of the last query's counts, times and box intersection, per
// host thread: each driver fills it at the end of a query, for callers that
// read these names. The queries themselves hand their state on as values
// (a report, a BoxPass) and never read the view, so a query's result does
// not depend on it, and queries on other threads do not touch it.

#include <cstdint>

#include "vorx_device/runtime.hpp"

namespace vorx::wrapper_cuda {

extern thread_local std::uint32_t numCollisionPairs;  ///< host copy of collisionCountGPU
extern thread_local std::uint32_t numSelfColPairsA;   ///< host copy of selfCollisionCountGPUA
extern thread_local std::uint32_t numSelfColPairsB;   ///< host copy of selfCollisionCountGPUB

extern thread_local float m_timeCollisionCheck;      ///< ms of the last pair check
extern thread_local float m_timeSelfCollisionCheck;  ///< ms of the last self-collision check

/// Intersection of the two objects' bounding boxes (element 0 only), written
/// by computeBBox. Empty when min > max on any axis, which is also its
/// initial value: a detection before any computeBBox finds nothing.
extern thread_local float3 bbIntersectionMin[3];
extern thread_local float3 bbIntersectionMax[3];

}  // namespace vorx::wrapper_cuda
