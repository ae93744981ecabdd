#pragma once
// The candidates of one tetrahedron t of object X in the grid of object Y:
// the tetrahedra of Y stored at t's level (in Y's level numbering) and at
// every coarser level up to Y's top level, in the cells t's box covers,
// whose boxes overlap t's.
//
// The grid's invariant: every pair (t, u) whose boxes overlap is met by at
// least one lookup, at whatever levels the two sit and whatever the sizes of
// the other tetrahedra of either mesh. It holds because of three facts:
// - A tetrahedron's level in a grid, levelOf(extent, that grid's half cell),
//   is non-decreasing in its extent, and it is the same function for the
//   grid's own tetrahedra (where they are stored) and for the other
//   object's (where their walks start).
// - Y's top level is the level of Y's largest tetrahedron, so every
//   tetrahedron of Y is stored at or below it, and a walk visits every level
//   from its start up to it.
// - A walk never visits a level whose cells are smaller than the walking
//   tetrahedron (it starts at that tetrahedron's own level in Y's grid), so
//   its box covers at most three cells per axis there. A walk that would
//   start above Y's top level has nothing to find: every tetrahedron of Y is
//   smaller than the walker, and the other walk meets the pair.
// Of two overlapping tetrahedra t of A and u of B: if u's level in B's grid
// is at least t's, the walk of t through B's grid visits u's level, where
// their boxes share a cell (the cell map is non-decreasing); otherwise u is
// the larger, so t's level in A's grid is at most u's, and the walk of u
// through A's grid meets t. Within one object the later of two
// equally-levelled tetrahedra of a cell meets the earlier.
//
// (A walk must not instead start at Y's top level when the walker is larger
// than Y's top cells: its box would then cover more cells than any bound, and
// a walk that gives up there loses pairs that the other walk leaves to it.)
//
// Why each pair is reported once: within a walk, a pair is reported only in
// the cell that holds the lowest corner of the two boxes' intersection (a
// cell both boxes cover, so the walk visits it and the stored tetrahedron is
// entered there); and the walk of B through A's grid leaves out the pairs
// that the walk of A through B's grid reports, which it can tell from the
// two extents alone.

#include <cmath>
#include <type_traits>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/grid/device/grid_cells.cuh"
#include "vorx_tetrahedron/grid/device/grid_lookup.cuh"
#include "vorx_tetrahedron/objects/tetrahedron_access.cuh"

namespace vorx::cuda {

/// How a walk relates to the others of the frame.
struct WalkRole {
  int self;           ///< t's own index when X is Y (a cell's walk stops at t), else -1
  bool secondWalk;    ///< the walk of B through A's grid, after A's through B's
  float ownHalfCell;  ///< X's half base cell (for secondWalk)
};

/// Tells, for the second walk, the pairs the first walk reports: those whose
/// stored tetrahedron u sits, in the walker t's own grid, at t's level or
/// below. Levels are the first whose edge is not below an extent, and edges
/// grow with the level, so that is: t's own cell edge is not below u's
/// extent. One comparison per candidate instead of two level searches.
class FirstWalkReports {
 public:
  __device__ __forceinline__ FirstWalkReports(const WalkRole& role, float extentT) {
    const int level = gridLevelOf(extentT, role.ownHalfCell);
    // At the level cap every level is at most t's.
    m_ownEdge = level >= kMaxGridLevels ? INFINITY : cellEdge(role.ownHalfCell, level);
  }
  __device__ __forceinline__ bool operator()(const TetrahedronBox& u) const { return !(m_ownEdge < extentOf(u)); }

  /// True when the first walk reports every pair of t with a tetrahedron
  /// stored at `level` of a grid of half base cell `halfCell`: their extents
  /// are at most that level's edge, which is not above t's own edge. (At the
  /// level cap a stored extent may exceed the edge.)
  __device__ __forceinline__ bool reportsWholeLevel(float halfCell, int level) const {
    return level < kMaxGridLevels && !(m_ownEdge < cellEdge(halfCell, level));
  }

 private:
  float m_ownEdge;
};

/// For walks that do not count their meetings.
struct IgnoreMeetings {
  __device__ __forceinline__ void operator()() const {}
};

/// Calls onCandidate(u) once for every candidate u in Y's grid of the
/// tetrahedron with box `own`, and onMeeting() for every cell in which the
/// walk meets a tetrahedron whose box overlaps its own, before the filters
/// that report each pair once (what "potential pairs" with duplicates count).
/// Cells are found with the probing scheme Scheme, the one Y's grid was
/// populated with.
template <typename Scheme, typename OnCandidate, typename OnMeeting = IgnoreMeetings>
__device__ __forceinline__ void forEachCandidate(const GridData& grid, const CollObjCuda::CollObjData& Y,
                                                 const TetrahedronBox& own, const WalkRole& role,
                                                 OnCandidate&& onCandidate, OnMeeting&& onMeeting = {}) {
  const float extent = extentOf(own);
  if (!isFinite(extent)) return;
  const int objectY = Y.objectId;
  const float halfCell = grid.halfCell[objectY];
  const float3 originPoint = Y.d_gridMinBox[0];
  const StoredBox* boxes = grid.d_boxes[objectY];
  const FirstWalkReports reportedByFirstWalk(role, extent);
  int firstLevel = gridLevelOf(extent, halfCell);
  // The second walk finds nothing to report at its lowest levels when the
  // two grids' cells are alike: the first walk reported all of it. A walk
  // that counts meetings still reads them.
  constexpr bool kCountsMeetings = !std::is_same_v<std::decay_t<OnMeeting>, IgnoreMeetings>;
  if (!kCountsMeetings && role.secondWalk) {
    while (firstLevel <= grid.topLevel[objectY] && reportedByFirstWalk.reportsWholeLevel(halfCell, firstLevel)) {
      ++firstLevel;
    }
  }
  for (int level = firstLevel; level <= grid.topLevel[objectY]; ++level) {
    const LevelFrame frame = levelFrame(halfCell, level, originPoint);
    const CellRange cells = cellRangeOf(own, frame);
    if (cellCount(cells) > kMaxCellsPerTetrahedron) {
      // Only a grid built for smaller meshes gets here; the driver reruns
      // the frame on one built for it rather than answer without t.
      atomicAdd(&grid.d_status->skippedTetrahedra, 1u);
      return;
    }
    forEachCell(cells, [&](int3 cell) {
      const CellKey key = makeCellKey(cellOffset(cell, frame.origin), level, objectY);
      const int head = findCellHead(grid, ProbeSequence<Scheme>(grid, cell, frame.origin, level), key);
      if (head < 0) return;
      iterateThroughBucket(grid, head, key, [&](int u) {
        if (u == role.self) return false;
        const StoredBox stored = boxes[u];
        const TetrahedronBox other{stored.lo, stored.hi};
        if (boxesApart(own, other)) return true;
        onMeeting();
        const int3 lowestShared = frame.cellOf(max3(own.lo, other.lo));
        if (lowestShared.x != cell.x || lowestShared.y != cell.y || lowestShared.z != cell.z) return true;
        if (role.secondWalk && reportedByFirstWalk(other)) return true;
        onCandidate(u);
        return true;
      });
    });
  }
}

}  // namespace vorx::cuda
