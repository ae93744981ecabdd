#pragma once
// What every exact pair test does before it classifies anything: put each
// tetrahedron's vertices into one canonical order and measure the pair.
//
// Canonical order: vertices sorted lexicographically by (x, y, z), then the
// middle two swapped where needed so that the tetrahedron is positively
// oriented, (V1 - V0) . ((V2 - V0) x (V3 - V0)) >= 0. Any vertex order of the
// same four points thus reaches the same arithmetic, so a test's answer does
// not depend on the order or orientation a mesh file happens to use, nor on a
// deformation that inverts a tetrahedron.

#include "vorx_tetrahedron/common/vec3.cuh"

namespace vorx::narrow_phase {

__host__ __device__ __forceinline__ bool lexicographicLess(const float3& a, const float3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

__host__ __device__ __forceinline__ void orderPair(const float3*& first, const float3*& second) {
  if (lexicographicLess(*second, *first)) {
    const float3* swap = first;
    first = second;
    second = swap;
  }
}

/// Six times the signed volume of (V0, V1, V2, V3).
__host__ __device__ __forceinline__ float orientation(const float3* const* V) {
  return dot(sub(*V[1], *V[0]), cross(sub(*V[2], *V[0]), sub(*V[3], *V[0])));
}

/// Writes V's four vertex pointers into `out` in canonical order, positively
/// oriented (negatively when `positive` is false).
__host__ __device__ __forceinline__ void canonicalOrder(const float3* const* V, const float3** out,
                                                        bool positive = true) {
  out[0] = V[0];
  out[1] = V[1];
  out[2] = V[2];
  out[3] = V[3];
  // A sorting network for four elements.
  orderPair(out[0], out[1]);
  orderPair(out[2], out[3]);
  orderPair(out[0], out[2]);
  orderPair(out[1], out[3]);
  orderPair(out[1], out[2]);
  const float volume = orientation(out);
  if (positive ? volume < 0.0f : volume > 0.0f) {
    const float3* swap = out[1];
    out[1] = out[2];
    out[2] = swap;
  }
}

/// Largest side of the box around both tetrahedra: the length every
/// tolerance of a pair test is measured against.
__host__ __device__ __forceinline__ float pairSpan(const float3* const* A, const float3* const* B) {
  float3 lo = *A[0];
  float3 hi = *A[0];
  for (int i = 0; i < 8; ++i) {
    const float3& v = i < 4 ? *A[i] : *B[i - 4];
    lo = make_float3(minf(lo.x, v.x), minf(lo.y, v.y), minf(lo.z, v.z));
    hi = make_float3(maxf(hi.x, v.x), maxf(hi.y, v.y), maxf(hi.z, v.z));
  }
  return maxf(hi.x - lo.x, maxf(hi.y - lo.y, hi.z - lo.z));
}

}  // namespace vorx::narrow_phase
