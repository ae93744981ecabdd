#pragma once
// How kernels read one tetrahedron of an object: its four vertices (one
// 16-byte index load, four 16-byte vertex loads) and its box.

#include <cfloat>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/narrow_phase/vec3.cuh"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::cuda {

struct LoadedTetrahedron {
  float3 v[4];
  float3 lo;
  float3 hi;
};

__device__ __forceinline__ float3 xyzOf(const float4& p) { return make_float3(p.x, p.y, p.z); }

__device__ __forceinline__ LoadedTetrahedron loadTetrahedron(const CollObjCuda::CollObjData& object, unsigned int t) {
  using narrow_phase::maxf;
  using narrow_phase::minf;
  const uint4 tet = object.d_indices[t];
  LoadedTetrahedron loaded;
  loaded.v[0] = xyzOf(object.d_positions[tet.x]);
  loaded.v[1] = xyzOf(object.d_positions[tet.y]);
  loaded.v[2] = xyzOf(object.d_positions[tet.z]);
  loaded.v[3] = xyzOf(object.d_positions[tet.w]);
  loaded.lo = loaded.v[0];
  loaded.hi = loaded.v[0];
  for (int k = 1; k < 4; ++k) {
    loaded.lo = make_float3(minf(loaded.lo.x, loaded.v[k].x), minf(loaded.lo.y, loaded.v[k].y),
                            minf(loaded.lo.z, loaded.v[k].z));
    loaded.hi = make_float3(maxf(loaded.hi.x, loaded.v[k].x), maxf(loaded.hi.y, loaded.v[k].y),
                            maxf(loaded.hi.z, loaded.v[k].z));
  }
  return loaded;
}

/// Longest side of the tetrahedron's own box.
__device__ __forceinline__ float extentOf(const LoadedTetrahedron& t) {
  using narrow_phase::maxf;
  return maxf(t.hi.x - t.lo.x, maxf(t.hi.y - t.lo.y, t.hi.z - t.lo.z));
}

/// The closed boxes are apart on x, then y, then z. A NaN never separates.
__device__ __forceinline__ bool boxesApart(const LoadedTetrahedron& a, const LoadedTetrahedron& b) {
  if (a.hi.x < b.lo.x || a.lo.x > b.hi.x) return true;
  if (a.hi.y < b.lo.y || a.lo.y > b.hi.y) return true;
  return a.hi.z < b.lo.z || a.lo.z > b.hi.z;
}

/// The four vertices of a tetrahedron, without its box.
struct TetrahedronVertices {
  float3 v[4];
};

__device__ __forceinline__ TetrahedronVertices loadVertices(const CollObjCuda::CollObjData& object, const uint4& tet) {
  return {{xyzOf(object.d_positions[tet.x]), xyzOf(object.d_positions[tet.y]), xyzOf(object.d_positions[tet.z]),
           xyzOf(object.d_positions[tet.w])}};
}

struct CoordinateRange {
  float lo, hi;
};

/// Range of one coordinate (x, y or z) over a tetrahedron's vertices.
__device__ __forceinline__ CoordinateRange rangeOf(const float4* positions, const uint4& tet, float float4::*axis) {
  using narrow_phase::maxf;
  using narrow_phase::minf;
  const float c0 = positions[tet.x].*axis;
  const float c1 = positions[tet.y].*axis;
  const float c2 = positions[tet.z].*axis;
  const float c3 = positions[tet.w].*axis;
  return {minf(minf(c0, c1), minf(c2, c3)), maxf(maxf(c0, c1), maxf(c2, c3))};
}

/// boxesApart for two tetrahedra not loaded yet: reads one coordinate axis
/// at a time, so a pair apart on x (most pairs) costs eight scalar loads.
__device__ __forceinline__ bool boxesApart(const CollObjCuda::CollObjData& A, const uint4& tetA,
                                           const CollObjCuda::CollObjData& B, const uint4& tetB) {
  for (float float4::*axis : {&float4::x, &float4::y, &float4::z}) {
    const CoordinateRange a = rangeOf(A.d_positions, tetA, axis);
    const CoordinateRange b = rangeOf(B.d_positions, tetB, axis);
    if (a.hi < b.lo || a.lo > b.hi) return true;
  }
  return false;
}

}  // namespace vorx::cuda
