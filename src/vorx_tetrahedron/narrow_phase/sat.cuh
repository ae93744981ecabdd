#pragma once
// The separating-axis tests on the device (see sat_core.cuh for the method
// and its tolerance). The building blocks take the pair's span, the length
// their tolerance is relative to, and expect canonically ordered tetrahedra;
// the checkCollision* entry points order them themselves.

#include "vorx_device/device.cuh"

namespace vorx::cuda {

/// True when the tetrahedra overlap. Any vertex order and orientation.
__device__ bool checkCollisionSAT(const float3** A, const float3** B);
__device__ bool checkCollisionSAT(const float3** A, const float3* b0, const float3* b1, const float3* b2,
                                  const float3* b3);
__device__ bool checkCollisionSAT(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                  const uint4* tetB);
/// True unless a face normal of either tetrahedron separates them.
__device__ bool checkCollisionSATNoEdges(const float3** A, const float3** B);
/// checkCollisionSAT, tracking the axis of least overlap on the way.
__device__ bool checkCollisionSATMTV(const float3** A, const float3** B);

__device__ bool checkSeparatingFaces(const float3** A, const float3** B, float span);
__device__ bool checkSeparatingEdges(const float3** A, const float3** B, float span);
__device__ bool checkVerticesOutside(const float3** V, const float3* p, float3* n, float span);
__device__ int checkVerticesSide(const float3** V, const float3* p, float3* n, float span);
__device__ bool checkSeparatingFacesMTV(const float3** A, const float3** B, float span, float3* mtv,
                                        float* mtvDepth);
__device__ bool checkSeparatingEdgesMTV(const float3** A, const float3** B, float span, float3* mtv,
                                        float* mtvDepth);
__device__ bool checkVerticesOutsideMTV(const float3** V, const float3* p, float3* n, float span, float3* mtv,
                                        float* mtvDepth);
__device__ int checkVerticesSideMTV(const float3** V, const float3* p, float3* n, float span, float* minNeg,
                                    float* maxPos);
__device__ void checkAndReplaceMTV(float depth, float3* axis, float3* mtv, float* mtvDepth);

}  // namespace vorx::cuda
