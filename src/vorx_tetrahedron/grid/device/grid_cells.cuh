#pragma once
// The cells a tetrahedron's box covers at one level, in the cell coordinates
// of the object whose grid is filled or queried.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/tetrahedron_geometry.cuh"
#include "vorx_tetrahedron/grid/device/cell_hash.cuh"
#include "vorx_tetrahedron/grid/device/grid_levels.cuh"

namespace vorx::cuda {

/// Most cells one tetrahedron is entered into or looked up in. A tetrahedron
/// at its own level covers at most 27; more means an extent beyond the top
/// level, and such a tetrahedron is counted and left out instead of stalling
/// a thread over millions of cells.
inline constexpr long long kMaxCellsPerTetrahedron = 4096;

struct CellRange {
  int3 lo;
  int3 hi;
};

/// Cells of one level of one object: edge and the origin cell (the cell of
/// the object's box minimum), from which cell offsets count.
struct LevelFrame {
  int level;
  float edge;
  float inverseEdge;  ///< 1 / edge, computed once for all the level's cells
  int3 origin;

  /// The cell of p at this level: getBucketInt(p, edge).
  __device__ __forceinline__ int3 cellOf(float3 p) const { return cellOfPoint(p, inverseEdge, edge); }
};

__device__ __forceinline__ LevelFrame levelFrame(float halfCell, int level, float3 objectMin) {
  const float edge = cellEdge(halfCell, level);
  const float inverseEdge = 1.0f / edge;
  return LevelFrame{level, edge, inverseEdge, cellOfPoint(objectMin, inverseEdge, edge)};
}

/// getBucketInt is non-decreasing, so the cells of the box's corners span
/// the cells of its four vertices.
__device__ __forceinline__ CellRange cellRangeOf(const TetrahedronBox& box, const LevelFrame& frame) {
  return CellRange{frame.cellOf(box.lo), frame.cellOf(box.hi)};
}

__device__ __forceinline__ long long cellCount(const CellRange& r) {
  const long long x = static_cast<long long>(r.hi.x) - r.lo.x + 1;
  const long long y = static_cast<long long>(r.hi.y) - r.lo.y + 1;
  const long long z = static_cast<long long>(r.hi.z) - r.lo.z + 1;
  if (x <= 0 || y <= 0 || z <= 0) return 0;
  if (x > kMaxCellsPerTetrahedron || y > kMaxCellsPerTetrahedron || z > kMaxCellsPerTetrahedron) {
    return kMaxCellsPerTetrahedron + 1;
  }
  return x * y * z;
}

/// Calls visit(cell) for every cell of the range, x outermost.
template <typename Visit>
__device__ __forceinline__ void forEachCell(const CellRange& r, Visit&& visit) {
  for (int x = r.lo.x; x <= r.hi.x; ++x) {
    for (int y = r.lo.y; y <= r.hi.y; ++y) {
      for (int z = r.lo.z; z <= r.hi.z; ++z) {
        visit(make_int3(x, y, z));
        if (z == r.hi.z) break;  // no increment past INT_MAX
      }
      if (y == r.hi.y) break;
    }
    if (x == r.hi.x) break;
  }
}

__device__ __forceinline__ bool isFinite(float v) { return v - v == 0.0f; }

}  // namespace vorx::cuda
