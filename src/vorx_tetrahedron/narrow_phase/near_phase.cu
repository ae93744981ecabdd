#include "vorx_tetrahedron/narrow_phase/near_phase.cuh"

#include "vorx_tetrahedron/narrow_phase/gjk_core.cuh"

namespace vorx::near_phase_cuda {

namespace np = vorx::narrow_phase;

__device__ unsigned int MAX_ITERATIONS = np::kGjkMaxIterations;
__device__ float EPSILON = np::kDegenerateRatio;

__device__ bool checkCollisionGJK(const float3** A, const float3** B) {
  return np::gjkOverlap(np::tetFromPointers(A), np::tetFromPointers(B), MAX_ITERATIONS, EPSILON);
}

__device__ float3 supportTetrahedron(const float3** A, const float3** B, float3 d) {
  return np::supportTetrahedron(np::tetFromPointers(A), np::tetFromPointers(B), d);
}

__device__ float3 findFurthestPoint(const float3** V, float3 d) { return np::findFurthestPoint(np::tetFromPointers(V), d); }

__device__ bool sameDirection(float3 u, float3 w) { return np::sameDirection(u, w); }

}  // namespace vorx::near_phase_cuda
