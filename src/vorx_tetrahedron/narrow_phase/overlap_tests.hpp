#pragma once
// The narrow-phase tests a kernel can be handed, selected on the host by the
// overlap test index, and a way to run them on the device for a batch of pairs.

#include <vector>

#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx {

/// Device address of the GPU test for `overlapTest` (0 SAT, 1 SAT-MTV, 2 GJK,
/// 8 SAT without edge axes), to pass to a kernel. Throws
/// std::invalid_argument for any other index.
OverlapTestFn overlapTestFunction(int overlapTest);

/// The launch form of `overlapTest` (same indices and exceptions).
NarrowPhaseChoice narrowPhaseChoice(int overlapTest);

/// Runs the GPU test `overlapTest` in a kernel on every pair i of
/// tetrahedra a[4i .. 4i+3] and b[4i .. 4i+3]; result i is 1 for overlap.
/// Throws std::invalid_argument for an unknown index or unequal arrays.
std::vector<int> runOverlapTestOnDevice(int overlapTest, const std::vector<float3>& a, const std::vector<float3>& b);

}  // namespace vorx
