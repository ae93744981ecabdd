#pragma once
// Barycentric containment, box overlap and shared-index tests on the device
// (see bary_core.cuh). Called directly, not through the test pointers.

#include "vorx_device/device.cuh"

namespace vorx::cuda {

/// Barycentric weights of p in tet (four vertex pointers), written to bary[0..3].
__device__ void calculateBaryTet(const float3* p, const float3** tet, float* bary);
/// All four weights strictly positive.
__device__ bool isPointInside(const float* bary);
/// True when a vertex of the first tetrahedron lies strictly inside the
/// second; *vertex gets its local number, bary its weights.
__device__ bool checkCollisionBary(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                   const uint4* tetB, int* vertex, float* bary);
/// True when the closed axis-aligned boxes of the two tetrahedra overlap.
__device__ bool checkCollisionBBox(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                   const uint4* tetB);
__device__ bool hasSameIndex(unsigned int index, const uint4* tet);
/// True when the tetrahedra share at least three vertices.
__device__ bool isNeighborTetrahedron(const uint4* tetA, const uint4* tetB);

}  // namespace vorx::cuda
