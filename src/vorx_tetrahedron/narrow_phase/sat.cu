#include "vorx_tetrahedron/narrow_phase/sat.cuh"

#include "vorx_tetrahedron/narrow_phase/bary_core.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::cuda {

namespace np = vorx::narrow_phase;

__device__ bool checkCollisionSAT(const float3** A, const float3** B) {
  return np::satOverlap<np::EdgeAxes::kAll>(np::tetFromPointers(A), np::tetFromPointers(B));
}

__device__ bool checkCollisionSAT(const float3** A, const float3* b0, const float3* b1, const float3* b2,
                                  const float3* b3) {
  return np::satOverlap<np::EdgeAxes::kAll>(np::tetFromPointers(A), np::TetVertices{{*b0, *b1, *b2, *b3}});
}

__device__ bool checkCollisionSAT(const float4* verticesA, const uint4* tetA, const float4* verticesB,
                                  const uint4* tetB) {
  np::TetVertices a;
  np::TetVertices b;
  vorx::gatherTetrahedron(verticesA, *tetA, a.v);
  vorx::gatherTetrahedron(verticesB, *tetB, b.v);
  return np::satOverlap<np::EdgeAxes::kAll>(a, b);
}

__device__ bool checkCollisionSATNoEdges(const float3** A, const float3** B) { return np::satOverlapFacesOnly(np::tetFromPointers(A), np::tetFromPointers(B)); }

__device__ bool checkCollisionSATMTV(const float3** A, const float3** B) { return np::satOverlapMTV(np::tetFromPointers(A), np::tetFromPointers(B)); }

__device__ bool checkSeparatingFaces(const float3** A, const float3** B, float span) {
  return np::separatingFace(np::tetFromPointers(A), np::tetFromPointers(B), span);
}

__device__ bool checkSeparatingEdges(const float3** A, const float3** B, float span) {
  return np::separatingEdgePair<np::EdgeAxes::kAll>(np::tetFromPointers(A), np::tetFromPointers(B), span);
}

__device__ bool checkVerticesOutside(const float3** V, const float3* p, float3* n, float span) {
  return np::verticesOutside(np::tetFromPointers(V), *p, *n, span);
}

__device__ int checkVerticesSide(const float3** V, const float3* p, float3* n, float span) {
  return np::verticesSide(np::tetFromPointers(V), *p, *n, span);
}

__device__ bool checkSeparatingFacesMTV(const float3** A, const float3** B, float span, float3* mtv,
                                        float* mtvDepth) {
  return np::separatingFaceMTV(np::tetFromPointers(A), np::tetFromPointers(B), span, mtv, mtvDepth);
}

__device__ bool checkSeparatingEdgesMTV(const float3** A, const float3** B, float span, float3* mtv,
                                        float* mtvDepth) {
  return np::separatingEdgePairMTV(np::tetFromPointers(A), np::tetFromPointers(B), span, mtv, mtvDepth);
}

__device__ bool checkVerticesOutsideMTV(const float3** V, const float3* p, float3* n, float span, float3* mtv,
                                        float* mtvDepth) {
  return np::verticesOutsideMTV(np::tetFromPointers(V), *p, *n, span, mtv, mtvDepth);
}

__device__ int checkVerticesSideMTV(const float3** V, const float3* p, float3* n, float span, float* minNeg,
                                    float* maxPos) {
  return np::verticesSideMTV(np::tetFromPointers(V), *p, *n, span, minNeg, maxPos);
}

__device__ void checkAndReplaceMTV(float depth, float3* axis, float3* mtv, float* mtvDepth) {
  np::replaceIfShallower(depth, *axis, mtv, mtvDepth);
}

}  // namespace vorx::cuda
