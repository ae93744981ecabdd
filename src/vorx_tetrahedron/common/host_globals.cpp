/*
 * Defines the brute-force counts, check times and box-intersection corners as thread_local, so
 * each host thread keeps its own copy and never sees another thread's values.
 */
#include "vorx_tetrahedron/common/host_globals.hpp"

#include <cfloat>

namespace vorx::wrapper_cuda {

thread_local std::uint32_t numCollisionPairs = 0;
thread_local std::uint32_t numSelfColPairsA = 0;
thread_local std::uint32_t numSelfColPairsB = 0;

thread_local float m_timeCollisionCheck = 0.0f;
thread_local float m_timeSelfCollisionCheck = 0.0f;

// Each minimum starts at FLT_MAX above its maximum at -FLT_MAX, so every box reads as empty on
// every axis until a box pass writes it.
thread_local float3 bbIntersectionMin[3] = {{FLT_MAX, FLT_MAX, FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}};
thread_local float3 bbIntersectionMax[3] = {
    {-FLT_MAX, -FLT_MAX, -FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};

}  // namespace vorx::wrapper_cuda
