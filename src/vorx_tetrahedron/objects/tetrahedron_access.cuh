#pragma once
// How kernels read one tetrahedron of an object: its four vertices (one
// 16-byte index load, four 16-byte vertex loads) and its box.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/tetrahedron_geometry.cuh"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::cuda {

using narrow_phase::TetVertices;

struct LoadedTetrahedron {
  TetVertices vertices;
  TetrahedronBox box;
};

/// The tetrahedron with vertex indices `tet`.
__device__ __forceinline__ LoadedTetrahedron loadTetrahedron(const CollObjCuda::CollObjData& object, const uint4& tet) {
  LoadedTetrahedron loaded;
  gatherTetrahedron(object.d_positions, tet, loaded.vertices.v);
  loaded.box = boxOf(loaded.vertices.v);
  return loaded;
}

/// Tetrahedron t of the object.
__device__ __forceinline__ LoadedTetrahedron loadTetrahedron(const CollObjCuda::CollObjData& object, unsigned int t) {
  return loadTetrahedron(object, object.d_indices[t]);
}

__device__ __forceinline__ float extentOf(const LoadedTetrahedron& t) { return vorx::extentOf(t.box); }

__device__ __forceinline__ bool boxesApart(const LoadedTetrahedron& a, const LoadedTetrahedron& b) {
  return vorx::boxesApart(a.box, b.box);
}

/// The four vertices of a tetrahedron, without its box.
__device__ __forceinline__ TetVertices loadVertices(const CollObjCuda::CollObjData& object, const uint4& tet) {
  TetVertices vertices;
  gatherTetrahedron(object.d_positions, tet, vertices.v);
  return vertices;
}

struct CoordinateRange {
  float lo, hi;
};

/// Range of one coordinate (x, y or z) over a tetrahedron's vertices.
__device__ __forceinline__ CoordinateRange rangeOf(const float4* positions, const uint4& tet, float float4::*axis) {
  const float c0 = positions[tet.x].*axis;
  const float c1 = positions[tet.y].*axis;
  const float c2 = positions[tet.z].*axis;
  const float c3 = positions[tet.w].*axis;
  return {minf(minf(c0, c1), minf(c2, c3)), maxf(maxf(c0, c1), maxf(c2, c3))};
}

/// boxesApart for two tetrahedra not loaded yet: reads one coordinate axis
/// at a time, so a pair apart on x (most pairs) costs eight scalar loads.
/// Decides exactly as the box test of tetrahedron_geometry.cuh.
__device__ __forceinline__ bool boxesApart(const CollObjCuda::CollObjData& A, const uint4& tetA,
                                           const CollObjCuda::CollObjData& B, const uint4& tetB) {
  const auto apartOn = [&](float float4::*axis) {
    const CoordinateRange a = rangeOf(A.d_positions, tetA, axis);
    const CoordinateRange b = rangeOf(B.d_positions, tetB, axis);
    return a.hi < b.lo || a.lo > b.hi;
  };
  // Written out axis by axis: a loop over an array of axes would put the
  // array in local memory on a GPU.
  return apartOn(&float4::x) || apartOn(&float4::y) || apartOn(&float4::z);
}

}  // namespace vorx::cuda
