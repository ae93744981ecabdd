#pragma once
// Counters that kernels increment with atomic adds and the host resets and
// reads after the launches (4-byte copies in the default stream, so they see
// the finished counts).

#include "vorx_device/device.cuh"

namespace vorx::cuda {

extern __device__ unsigned int collisionCountGPU;       ///< colliding pairs, brute-force pair kernels
extern __device__ unsigned int selfCollisionCountGPUA;  ///< self-colliding pairs of the first object
extern __device__ unsigned int selfCollisionCountGPUB;  ///< self-colliding pairs of the second object
extern __device__ unsigned int collisionCountVORX;      ///< colliding pairs, grid path
extern __device__ unsigned int col_counter;             ///< candidate pairs, grid path

}  // namespace vorx::cuda
