#pragma once
// Calling the narrow-phase test a kernel was handed: four vertex pointers per
// tetrahedron, the calling thread's own tetrahedron first.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx::cuda {

/// The vertices are copied here, so that only pairs that reach the test pay
/// for putting them in memory for the pointer arrays.
__device__ __forceinline__ bool callOverlapTest(OverlapTestFn test, const float3* own, const float3* other) {
  const float3 ownVertices[4] = {own[0], own[1], own[2], own[3]};
  const float3 otherVertices[4] = {other[0], other[1], other[2], other[3]};
  const float3* a[4] = {&ownVertices[0], &ownVertices[1], &ownVertices[2], &ownVertices[3]};
  const float3* b[4] = {&otherVertices[0], &otherVertices[1], &otherVertices[2], &otherVertices[3]};
  return test(a, b);
}

}  // namespace vorx::cuda
