#include "vorx_tetrahedron/common/host_globals.hpp"

#include <cfloat>

namespace vorx::wrapper_cuda {

std::uint32_t numCollisionPairs = 0;
std::uint32_t numSelfColPairsA = 0;
std::uint32_t numSelfColPairsB = 0;

float m_timeCollisionCheck = 0.0f;
float m_timeSelfCollisionCheck = 0.0f;

float3 bbIntersectionMin[3] = {{FLT_MAX, FLT_MAX, FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}};
float3 bbIntersectionMax[3] = {
    {-FLT_MAX, -FLT_MAX, -FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};

}  // namespace vorx::wrapper_cuda
