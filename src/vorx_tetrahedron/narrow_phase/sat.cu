#include "vorx_tetrahedron/narrow_phase/sat.cuh"

#include "vorx_tetrahedron/narrow_phase/bary_core.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::cuda {

namespace np = vorx::narrow_phase;

__device__ bool checkCollisionSAT(const float3** A, const float3** B) {
  return np::satOverlap<np::EdgeAxes::kAll>(A, B);
}

__device__ bool checkCollisionSAT(const float3** A, const float3* b0, const float3* b1, const float3* b2,
                                  const float3* b3) {
  const float3* B[4] = {b0, b1, b2, b3};
  return np::satOverlap<np::EdgeAxes::kAll>(A, B);
}

__device__ bool checkCollisionSAT(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                  const uint4* tetB) {
  float3 a[4];
  float3 b[4];
  vorx::gatherTetrahedron(verticesA, *tetA, a);
  vorx::gatherTetrahedron(verticesB, *tetB, b);
  const float3* A[4] = {&a[0], &a[1], &a[2], &a[3]};
  const float3* B[4] = {&b[0], &b[1], &b[2], &b[3]};
  return np::satOverlap<np::EdgeAxes::kAll>(A, B);
}

__device__ bool checkCollisionSATNoEdges(const float3** A, const float3** B) { return np::satOverlapFacesOnly(A, B); }

__device__ bool checkCollisionSATMTV(const float3** A, const float3** B) { return np::satOverlapMTV(A, B); }

__device__ bool checkSeparatingFaces(const float3** A, const float3** B, float span) {
  return np::separatingFace(A, B, span);
}

__device__ bool checkSeparatingEdges(const float3** A, const float3** B, float span) {
  return np::separatingEdgePair<np::EdgeAxes::kAll>(A, B, span);
}

__device__ bool checkVerticesOutside(const float3** V, const float3* p, float3* n, float span) {
  return np::verticesOutside(V, *p, *n, span);
}

__device__ int checkVerticesSide(const float3** V, const float3* p, float3* n, float span) {
  return np::verticesSide(V, *p, *n, span);
}

__device__ bool checkSeparatingFacesMTV(const float3** A, const float3** B, float span, float3* mtv,
                                        float* mtvDepth) {
  return np::separatingFaceMTV(A, B, span, mtv, mtvDepth);
}

__device__ bool checkSeparatingEdgesMTV(const float3** A, const float3** B, float span, float3* mtv,
                                        float* mtvDepth) {
  return np::separatingEdgePairMTV(A, B, span, mtv, mtvDepth);
}

__device__ bool checkVerticesOutsideMTV(const float3** V, const float3* p, float3* n, float span, float3* mtv,
                                        float* mtvDepth) {
  return np::verticesOutsideMTV(V, *p, *n, span, mtv, mtvDepth);
}

__device__ int checkVerticesSideMTV(const float3** V, const float3* p, float3* n, float span, float* minNeg,
                                    float* maxPos) {
  return np::verticesSideMTV(V, *p, *n, span, minNeg, maxPos);
}

__device__ void checkAndReplaceMTV(float depth, float3* axis, float3* mtv, float* mtvDepth) {
  np::replaceIfShallower(depth, *axis, mtv, mtvDepth);
}

}  // namespace vorx::cuda
