#pragma once
// Running the grid's narrow phase on two tetrahedra stored by the population.

#include "vorx_tetrahedron/common/overlap_call.cuh"
#include "vorx_tetrahedron/grid/grid_narrow_phase.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::cuda {

/// True when the tetrahedra (four vertices each, in the stored order) overlap;
/// `first` plays the test's A.
__device__ __forceinline__ bool overlaps(const GridNarrowPhase& narrow, const float3* first, const float3* second) {
  if (!narrow.inlineSat) return callOverlapTest(narrow.test, first, second);
  const float3* a[4] = {&first[0], &first[1], &first[2], &first[3]};
  const float3* b[4] = {&second[0], &second[1], &second[2], &second[3]};
  return narrow_phase::satOverlapCanonical(a, b);
}

}  // namespace vorx::cuda
