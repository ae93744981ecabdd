#pragma once
// Keys of the sorted cell table: a grid in which every tetrahedron is entered
// once, in one cell of its level, and which is built by sorting keys, without
// locks, buckets or overflow. Its size is fixed by the entry count: a key, an
// index and a run's summary per entry, and at most four lookup slots per
// entry (twice the cells, to a power of two; grid/device/sorted_cells.cuh).
//
// Levels. Level l has cells of edge 2^(finestExponent + l), aligned to one
// origin for all levels, so a cell of level l' > l holds exactly the cells
// (x >> (l' - l), ...) of level l. A box of extent e (its largest side, plus
// a margin that covers the rounding of lo - origin) lives at the lowest level
// whose edge is at least e, never below level 0 and never above the top
// level. The finest level is chosen so that the whole scene spans fewer than
// 2^19 cells of it per axis, which makes every coordinate fit in kAxisBits.
//
// Entry. A box enters the cell of its level that holds its lower corner. The
// key of that cell is (level, z, y, x), most significant first, so that a
// sort of the keys puts a level's cells together and a row of cells along x
// next to each other.
//
// Invariant (what the walk relies on). Take boxes A at level l in cell k_A
// and B at level l' >= l whose boxes overlap (closed boxes: touching counts).
// Per axis, with c' the edge of level l':
//   B.lo >= A.lo - e_B >= A.lo - c'   and   B.lo <= A.hi <= A.lo + e_A < A.lo + c'
// so B's cell along that axis, at level l', is within one of A's lower
// corner's cell at that level, (k_A >> (l' - l)) - 1 .. +1: where l' > l,
// floor((A.lo + c) / c') <= (k_A >> (l' - l)) + 1 as c' >= 2c. Hence:
//   - same level: B is in A's cell or one of its 26 neighbours. A walk from
//     every cell through itself (pairs i < j of its run) and its 13 forward
//     neighbours (dz > 0, or dz == 0 and dy > 0, or dz == dy == 0 and dx > 0)
//     meets every such pair exactly once, since of two neighbouring cells
//     exactly one is the other's forward neighbour;
//   - coarser level: B is among the 27 cells around (k_A >> (l' - l)); the
//     pair is met from the finer side alone, so once. The walk narrows
//     those cells with the box around the entries of A's cell, [lo, hi]:
//     B's lower corner lies in [lo - c', hi] on every axis, so B's cell is
//     between cell(lo) - 1 and cell(hi) at level l', usually two cells per
//     axis (and always among the 27).
// The margin in the extent makes the same hold for the rounded lo - origin
// the keys are computed from (B.lo - origin rounds no lower than A.lo -
// origin - c' does, and rounding keeps B.lo <= A.hi).
//
// The lookup table over the sorted keys is in grid/device/sorted_cells.cuh.

#include <cstdint>

#include <math.h>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/common/vec3.cuh"

namespace vorx::sorted_cells {

inline constexpr int kAxisBits = 20;
inline constexpr int kLevelBits = 64 - 3 * kAxisBits;  // 4
inline constexpr int kMaxLevels = 1 << kLevelBits;     // 16
inline constexpr std::uint32_t kAxisMask = (1u << kAxisBits) - 1u;
/// Per axis, the scene spans fewer cells of the finest level than this.
inline constexpr int kFinestCellsPerAxisLog2 = kAxisBits - 1;
inline constexpr int kEmptySlot = -1;

/// The levels of one frame, chosen by the host (chooseLevels) from the scene's
/// span and its largest box.
struct Levels {
  float3 origin;       ///< the lowest corner of every box
  int finestExponent;  ///< level 0's cell edge is 2^finestExponent
  int count;           ///< levels 0 .. count - 1
  float marginSpan;    ///< added to every extent: covers the rounding of lo - origin
};

/// The smallest e with 2^e >= x, for finite x > 0.
__host__ __device__ __forceinline__ int exponentAtLeast(float x) {
  int e = 0;
  const float m = frexpf(x, &e);  // x = m * 2^e, m in [0.5, 1)
  return m == 0.5f ? e - 1 : e;
}

/// An extent as the levels measure it: with the margin, and never zero.
__host__ __device__ __forceinline__ float paddedExtent(float extent, const Levels& levels) {
  return extent * (1.0f + 1.0f / 1024.0f) + levels.marginSpan;
}

/// Levels for boxes no larger than `largestExtent`, inside a scene of largest
/// side `span` starting at `origin` (both finite and >= 0).
__host__ __device__ inline Levels chooseLevels(float3 origin, float span, float largestExtent) {
  Levels levels{};
  levels.origin = origin;
  const float positiveSpan = maxf(maxf(span, largestExtent), 1.1754944e-38f);
  levels.marginSpan = ldexpf(positiveSpan, -22);
  const int spanExponent = exponentAtLeast(positiveSpan);
  // Boxes smaller than the finest cell the scene allows share level 0.
  int finest = spanExponent - kFinestCellsPerAxisLog2;
  int topExponent = exponentAtLeast(paddedExtent(largestExtent, levels));
  if (topExponent < finest) topExponent = finest;
  if (finest < topExponent - (kMaxLevels - 1)) finest = topExponent - (kMaxLevels - 1);
  levels.finestExponent = finest;
  levels.count = topExponent - finest + 1;
  return levels;
}

__host__ __device__ __forceinline__ int levelOf(float extent, const Levels& levels) {
  const int level = exponentAtLeast(paddedExtent(extent, levels)) - levels.finestExponent;
  return level < 0 ? 0 : (level >= levels.count ? levels.count - 1 : level);
}

struct CellCoordinates {
  int level;
  int x, y, z;
};

__host__ __device__ __forceinline__ int axisCell(float v, float origin, int exponent) {
  const float cell = floorf(ldexpf(v - origin, -exponent));
  return cell <= 0.0f ? 0 : (cell >= float(kAxisMask) ? int(kAxisMask) : int(cell));
}

/// The cell of a box's lower corner at the box's level.
__host__ __device__ __forceinline__ CellCoordinates cellOfBox(const float3& lo, const float3& hi,
                                                              const Levels& levels) {
  const float extent = maxf(hi.x - lo.x, maxf(hi.y - lo.y, hi.z - lo.z));
  const int level = levelOf(extent, levels);
  const int exponent = levels.finestExponent + level;
  return CellCoordinates{level, axisCell(lo.x, levels.origin.x, exponent), axisCell(lo.y, levels.origin.y, exponent),
                         axisCell(lo.z, levels.origin.z, exponent)};
}

__host__ __device__ __forceinline__ unsigned long long cellKey(const CellCoordinates& c) {
  return (static_cast<unsigned long long>(c.level) << (3 * kAxisBits)) |
         (static_cast<unsigned long long>(c.z) << (2 * kAxisBits)) | (static_cast<unsigned long long>(c.y) << kAxisBits) |
         static_cast<unsigned long long>(c.x);
}

__host__ __device__ __forceinline__ CellCoordinates cellOfKey(unsigned long long key) {
  return CellCoordinates{static_cast<int>(key >> (3 * kAxisBits)),
                         static_cast<int>(key & kAxisMask),
                         static_cast<int>((key >> kAxisBits) & kAxisMask),
                         static_cast<int>((key >> (2 * kAxisBits)) & kAxisMask)};
}

__host__ __device__ __forceinline__ bool insideAxis(int v) { return v >= 0 && v <= static_cast<int>(kAxisMask); }

/// The 13 forward neighbours of a cell: offset k of 0..12.
__host__ __device__ __forceinline__ void forwardOffset(int k, int& dx, int& dy, int& dz) {
  // k 0: (1, 0, 0); k 1..3: (-1..1, 1, 0); k 4..12: (-1..1, -1..1, 1).
  if (k == 0) {
    dx = 1, dy = 0, dz = 0;
  } else if (k < 4) {
    dx = k - 2, dy = 1, dz = 0;
  } else {
    dx = (k - 4) % 3 - 1, dy = (k - 4) / 3 - 1, dz = 1;
  }
}

__host__ __device__ __forceinline__ std::uint32_t slotHash(unsigned long long key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ULL;
  key ^= key >> 33;
  return static_cast<std::uint32_t>(key);
}

/// The table as kernels see it, by value: the sorted keys of every entry,
/// the end of every run (at its head) and the slots from key to head.
struct TableView {
  const unsigned long long* keys;
  const int* runEnd;
  int* slots;
  std::uint32_t slotMask;  ///< slots - 1, a power of two minus one
};

}  // namespace vorx::sorted_cells
