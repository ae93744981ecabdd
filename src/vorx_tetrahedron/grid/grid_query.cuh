#pragma once
// The candidates of one tetrahedron t of object X in the grid of object Y:
// the tetrahedra of Y stored at t's level (in Y's level numbering) and at
// every coarser level, in the cells t's box covers, whose boxes overlap t's.
//
// Why no pair is missed: the level of a tetrahedron is non-decreasing in its
// extent. Of two overlapping tetrahedra t and u, say e(t) <= e(u): then u is
// stored in Y's grid at a level t's walk visits, and at that level their
// boxes share a cell (the cell map is non-decreasing). If e(t) > e(u), the
// walk of u through X's grid finds t. The pair-list clean-up and the
// frame marks make the two directions count once.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/grid/grid_cells.cuh"
#include "vorx_tetrahedron/grid/grid_lookup.cuh"
#include "vorx_tetrahedron/objects/tetrahedron_access.cuh"

namespace vorx::cuda {

/// Calls onCandidate(u) for every candidate u of `tet` in Y's
/// grid. `self` is t's own index when X is Y (the walk of a cell stops at t,
/// so that a pair of one level is reported by its later member only), else -1.
template <typename OnCandidate>
__device__ __forceinline__ void forEachCandidate(const GridData& grid, const CollObjCuda::CollObjData& Y,
                                                 const LoadedTetrahedron& tet, int self, OnCandidate&& onCandidate) {
  const float extent = extentOf(tet.box);
  if (!isFinite(extent)) return;
  const int objectY = Y.objectId;
  const float halfCell = grid.halfCell[objectY];
  const float3 originPoint = Y.d_gridMinBox[0];
  const StoredBox* boxes = grid.d_boxes[objectY];
  for (int level = levelOf(extent, halfCell, grid.numLevels); level <= grid.numLevels; ++level) {
    const LevelFrame frame = levelFrame(halfCell, level, originPoint);
    const CellRange cells = cellRangeOf(tet.box, frame.edge);
    if (cellCount(cells) > kMaxCellsPerTetrahedron) continue;
    forEachCell(cells, [&](int3 cell) {
      const CellKey key = makeCellKey(cellOffset(cell, frame.origin), level, objectY);
      const int head = findCellHead(grid, ProbeSequence(grid, cell, frame.origin, level), key);
      if (head < 0) return;
      forEachEntryOfCell(grid, head, key, [&](int u) {
        if (u == self) return false;
        const StoredBox other = boxes[u];
        if (boxesApart(tet.box, TetrahedronBox{other.lo, other.hi})) return true;
        onCandidate(u);
        return true;
      });
    });
  }
}

}  // namespace vorx::cuda
