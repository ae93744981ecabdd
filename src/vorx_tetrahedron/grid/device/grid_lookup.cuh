#pragma once
// Reading one cell's entries: find the cell's head on its probe sequence,
// then walk the chain. Lookups run in launches after the population, so
// everything it wrote is visible and nothing changes under them.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/grid/device/bucket.cuh"
#include "vorx_tetrahedron/grid/device/probe_sequence.cuh"

namespace vorx::cuda {

/// The cell's head bucket, or -1 when the cell holds nothing this frame. A
/// probe sequence reaches a stale bucket only after every bucket before it
/// was claimed by some cell, so a stale bucket before the key ends the search.
template <typename Scheme>
__device__ __forceinline__ int findCellHead(const GridData& grid, ProbeSequence<Scheme> probes, const CellKey& key) {
  do {
    const Bucket bucket(grid, probes.bucket());
    if (bucket.stamp() != grid.frame) return -1;
    if (bucket.key() == key) return probes.bucket();
  } while (probes.advance());
  return -1;
}

/// Calls visit(rank) for the cell's entries in slot order, head first,
/// until visit returns false. Each bucket gives its own filled slots, and a
/// chain link is followed only to a bucket of the same cell and frame.
template <typename Visit>
__device__ __forceinline__ void iterateThroughBucket(const GridData& grid, int head, const CellKey& key, Visit&& visit) {
  int b = head;
  for (int hops = 0; b != -1 && hops < grid.gridSize; ++hops) {
    const Bucket bucket(grid, b);
    if (bucket.stamp() != grid.frame || !(bucket.key() == key)) return;
    const int filled = bucket.filledSlots();
    for (int n = 0; n < filled; ++n) {
      if (!visit(bucket.slot(n)->x)) return;
    }
    b = bucket.next();
  }
}

}  // namespace vorx::cuda
