#pragma once
// Barycentric containment, box overlap and shared-index tests of tetrahedra
// given by vertex indices; shared by host and device.

#include "vorx_tetrahedron/common/tetrahedron_geometry.cuh"

namespace vorx::narrow_phase {

inline constexpr float kOneSixth = 0.16666667f;

/// Differences, cross products and volume of a tetrahedron that barycentric
/// coordinates of many points reuse.
struct BarycentricFrame {
  float3 a, b;
  float3 bdXbc, acXad, adXab, abXac;
  float volume;
};

__host__ __device__ __forceinline__ BarycentricFrame barycentricFrame(const float3* const* tet) {
  BarycentricFrame f;
  f.a = *tet[0];
  f.b = *tet[1];
  const float3 vab = sub(*tet[1], *tet[0]);
  const float3 vac = sub(*tet[2], *tet[0]);
  const float3 vad = sub(*tet[3], *tet[0]);
  const float3 vbc = sub(*tet[2], *tet[1]);
  const float3 vbd = sub(*tet[3], *tet[1]);
  f.bdXbc = cross(vbd, vbc);
  f.acXad = cross(vac, vad);
  f.adXab = cross(vad, vab);
  f.abXac = cross(vab, vac);
  f.volume = dot(vab, f.acXad) * kOneSixth;
  return f;
}

/// Weights of the four vertices for point p; orientation-independent.
/// A degenerate tetrahedron gives non-finite weights.
__host__ __device__ __forceinline__ void barycentricOf(const BarycentricFrame& f, const float3& p, float* bary) {
  const float3 vap = sub(p, f.a);
  const float3 vbp = sub(p, f.b);
  bary[0] = dot(vbp, f.bdXbc) * kOneSixth / f.volume;
  bary[1] = dot(vap, f.acXad) * kOneSixth / f.volume;
  bary[2] = dot(vap, f.adXab) * kOneSixth / f.volume;
  bary[3] = dot(vap, f.abXac) * kOneSixth / f.volume;
}

/// Strictly inside: every weight > 0 (a point on a face is not inside; NaN never is).
__host__ __device__ __forceinline__ bool isPointInside(const float* bary) {
  return bary[0] > 0.0f && bary[1] > 0.0f && bary[2] > 0.0f && bary[3] > 0.0f;
}

/// The first vertex of tetrahedron A strictly inside tetrahedron B, with its
/// weights. One-sided: vertices of B inside A and crossing edges are not found.
__host__ __device__ __forceinline__ bool vertexInside(const float4* verticesA, const uint4& tetA,
                                                      const float4* verticesB, const uint4& tetB, int* vertex,
                                                      float* bary) {
  float3 a[4];
  float3 b[4];
  gatherTetrahedron(verticesA, tetA, a);
  gatherTetrahedron(verticesB, tetB, b);
  const float3* bPointers[4] = {&b[0], &b[1], &b[2], &b[3]};
  const BarycentricFrame frame = barycentricFrame(bPointers);
  for (int i = 0; i < 4; ++i) {
    barycentricOf(frame, a[i], bary);
    if (isPointInside(bary)) {
      *vertex = i;
      return true;
    }
  }
  return false;
}

/// Closed boxes of the two tetrahedra overlap (touching counts).
__host__ __device__ __forceinline__ bool boxesOverlap(const float3* a, const float3* b) {
  return vorx::boxesOverlap(boxOf(a), boxOf(b));
}

__host__ __device__ __forceinline__ bool hasSameIndex(unsigned int index, const uint4& tet) {
  return index == tet.x || index == tet.y || index == tet.z || index == tet.w;
}

/// At least three of A's indices occur in B: a shared face (or the same tetrahedron).
__host__ __device__ __forceinline__ bool isNeighborTetrahedron(const uint4& tetA, const uint4& tetB) {
  const int shared = static_cast<int>(hasSameIndex(tetA.x, tetB)) + static_cast<int>(hasSameIndex(tetA.y, tetB)) +
                     static_cast<int>(hasSameIndex(tetA.z, tetB)) + static_cast<int>(hasSameIndex(tetA.w, tetB));
  return shared > 2;
}

}  // namespace vorx::narrow_phase
