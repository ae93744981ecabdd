#pragma once
// GJK on the device (see gjk_core.cuh).

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/narrow_phase/gjk_steps.cuh"

namespace vorx::near_phase_cuda {

/// Upper bound on GJK refinements (1000).
extern __device__ unsigned int MAX_ITERATIONS;
/// Relative length below which a search direction is degenerate (2^-20).
extern __device__ float EPSILON;

/// True when the tetrahedra overlap (touching included). Any vertex order.
__device__ bool checkCollisionGJK(const float3** A, const float3** B);
__device__ float3 supportTetrahedron(const float3** A, const float3** B, float3 d);
__device__ float3 findFurthestPoint(const float3** V, float3 d);
__device__ bool sameDirection(float3 u, float3 w);


}  // namespace vorx::near_phase_cuda
