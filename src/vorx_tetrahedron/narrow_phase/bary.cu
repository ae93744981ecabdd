#include "vorx_tetrahedron/narrow_phase/bary.cuh"

#include "vorx_tetrahedron/narrow_phase/bary_core.cuh"

namespace vorx::cuda {

namespace np = vorx::narrow_phase;

__device__ void calculateBaryTet(const float3* p, const float3** tet, float* bary) {
  np::barycentricOf(np::barycentricFrame(tet), *p, bary);
}

__device__ bool isPointInside(const float* bary) { return np::isPointInside(bary); }

__device__ bool checkCollisionBary(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                   const uint4* tetB, int* vertex, float* bary) {
  return np::vertexInside(verticesA, *tetA, verticesB, *tetB, vertex, bary);
}

__device__ bool checkCollisionBBox(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                   const uint4* tetB) {
  float3 a[4];
  float3 b[4];
  vorx::gatherTetrahedron(verticesA, *tetA, a);
  vorx::gatherTetrahedron(verticesB, *tetB, b);
  return np::boxesOverlap(a, b);
}

__device__ bool hasSameIndex(unsigned int index, const uint4* tet) { return np::hasSameIndex(index, *tet); }

__device__ bool isNeighborTetrahedron(const uint4* tetA, const uint4* tetB) {
  return np::isNeighborTetrahedron(*tetA, *tetB);
}

}  // namespace vorx::cuda
