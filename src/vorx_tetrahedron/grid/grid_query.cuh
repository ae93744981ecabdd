#pragma once
// The candidates of one tetrahedron t of object X in the grid of object Y:
// the tetrahedra of Y stored at t's level (in Y's level numbering) and at
// every coarser level, in the cells t's box covers, whose boxes overlap t's.
//
// Why no pair is missed: the level of a tetrahedron is non-decreasing in its
// extent. Of two overlapping tetrahedra t and u, say e(t) <= e(u): then u is
// stored in Y's grid at a level t's walk visits, and at that level their
// boxes share a cell (the cell map is non-decreasing). If e(t) > e(u), the
// walk of u through X's grid finds t.
//
// Why each pair is reported once: within a walk, a pair is reported only in
// the cell that holds the lowest corner of the two boxes' intersection (a
// cell both boxes cover, so the walk visits it and the stored tetrahedron is
// entered there); and the walk of B through A's grid leaves out the pairs
// that the walk of A through B's grid reports, which it can tell from the
// two extents alone.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/grid/grid_cells.cuh"
#include "vorx_tetrahedron/grid/grid_lookup.cuh"
#include "vorx_tetrahedron/objects/tetrahedron_access.cuh"

namespace vorx::cuda {

/// How a walk relates to the others of the frame.
struct WalkRole {
  int self;           ///< t's own index when X is Y (a cell's walk stops at t), else -1
  bool secondWalk;    ///< the walk of B through A's grid, after A's through B's
  float ownHalfCell;  ///< X's half base cell (for secondWalk)
};

/// True when the walk of u through t's grid reports the pair (t, u): u's
/// level in that grid is at most t's.
__device__ __forceinline__ bool reportedByFirstWalk(const GridData& grid, const WalkRole& role, float extentT,
                                                    const TetrahedronBox& u) {
  return levelOf(extentOf(u), role.ownHalfCell, grid.numLevels) <=
         levelOf(extentT, role.ownHalfCell, grid.numLevels);
}

/// Calls onCandidate(u) once for every candidate u in Y's grid of the
/// tetrahedron with box `own`.
template <typename OnCandidate>
__device__ __forceinline__ void forEachCandidate(const GridData& grid, const CollObjCuda::CollObjData& Y,
                                                 const TetrahedronBox& own, const WalkRole& role,
                                                 OnCandidate&& onCandidate) {
  const float extent = extentOf(own);
  if (!isFinite(extent)) return;
  const int objectY = Y.objectId;
  const float halfCell = grid.halfCell[objectY];
  const float3 originPoint = Y.d_gridMinBox[0];
  const StoredBox* boxes = grid.d_boxes[objectY];
  for (int level = levelOf(extent, halfCell, grid.numLevels); level <= grid.numLevels; ++level) {
    const LevelFrame frame = levelFrame(halfCell, level, originPoint);
    const CellRange cells = cellRangeOf(own, frame);
    if (cellCount(cells) > kMaxCellsPerTetrahedron) continue;
    forEachCell(cells, [&](int3 cell) {
      const CellKey key = makeCellKey(cellOffset(cell, frame.origin), level, objectY);
      const int head = findCellHead(grid, ProbeSequence(grid, cell, frame.origin, level), key);
      if (head < 0) return;
      iterateThroughBucket(grid, head, key, [&](int u) {
        if (u == role.self) return false;
        const StoredBox stored = boxes[u];
        const TetrahedronBox other{stored.lo, stored.hi};
        if (boxesApart(own, other)) return true;
        const int3 lowestShared = frame.cellOf(max3(own.lo, other.lo));
        if (lowestShared.x != cell.x || lowestShared.y != cell.y || lowestShared.z != cell.z) return true;
        if (role.secondWalk && reportedByFirstWalk(grid, role, extent, other)) return true;
        onCandidate(u);
        return true;
      });
    });
  }
}

}  // namespace vorx::cuda
