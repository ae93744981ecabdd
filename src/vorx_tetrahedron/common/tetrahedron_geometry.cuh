#pragma once
// One tetrahedron as every part of the library sees it: its four vertices
// gathered from an object's arrays, its axis-aligned box, the box's longest
// side (the tetrahedron's extent) and the closed-box overlap test that every
// detection method applies before its narrow phase, so that all methods test
// the same pairs.

#include "vorx_tetrahedron/common/vec3.cuh"

namespace vorx {

struct TetrahedronBox {
  float3 lo;
  float3 hi;
};

__host__ __device__ __forceinline__ float3 xyz(const float4& p) { return make_float3(p.x, p.y, p.z); }

__host__ __device__ __forceinline__ void gatherTetrahedron(const float4* positions, const uint4& tet, float3* out) {
  out[0] = xyz(positions[tet.x]);
  out[1] = xyz(positions[tet.y]);
  out[2] = xyz(positions[tet.z]);
  out[3] = xyz(positions[tet.w]);
}

__host__ __device__ __forceinline__ float3 min3(const float3& a, const float3& b) {
  return make_float3(minf(a.x, b.x), minf(a.y, b.y), minf(a.z, b.z));
}

__host__ __device__ __forceinline__ float3 max3(const float3& a, const float3& b) {
  return make_float3(maxf(a.x, b.x), maxf(a.y, b.y), maxf(a.z, b.z));
}

/// Box of four vertices.
__host__ __device__ __forceinline__ TetrahedronBox boxOf(const float3* v) {
  TetrahedronBox box{v[0], v[0]};
  VORX_UNROLL
  for (int k = 1; k < 4; ++k) {
    box.lo = min3(box.lo, v[k]);
    box.hi = max3(box.hi, v[k]);
  }
  return box;
}

/// Longest side of the box.
__host__ __device__ __forceinline__ float extentOf(const TetrahedronBox& box) {
  return maxf(box.hi.x - box.lo.x, maxf(box.hi.y - box.lo.y, box.hi.z - box.lo.z));
}

/// The closed boxes are apart on x, then y, then z; boxes that only touch are
/// not apart. A NaN never separates: a pair with a NaN coordinate goes on to
/// the narrow phase, which decides.
__host__ __device__ __forceinline__ bool boxesApart(const TetrahedronBox& a, const TetrahedronBox& b) {
  if (a.hi.x < b.lo.x || a.lo.x > b.hi.x) return true;
  if (a.hi.y < b.lo.y || a.lo.y > b.hi.y) return true;
  return a.hi.z < b.lo.z || a.lo.z > b.hi.z;
}

__host__ __device__ __forceinline__ bool boxesOverlap(const TetrahedronBox& a, const TetrahedronBox& b) {
  return !boxesApart(a, b);
}

}  // namespace vorx
