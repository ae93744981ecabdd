#pragma once
// Where an object's tetrahedra are this frame, coarsely: 64 x 64 x 64 cells
// over the object's box, one bit each, set for every cell a tetrahedron's box
// covers. A tetrahedron of the other object whose box covers no set cell
// overlaps no box of this object, so it can neither be a candidate nor find
// one: the population leaves it out of the table and the walks skip it. For
// meshes that overlap in part (the usual case) that is most of them.
//
// Cells are found with one monotone map per axis, floor((c - lo) * 64 / extent)
// clamped to 0..63, for marking and testing alike: two closed boxes that
// share a point p both cover p's cell, so culling never loses a pair, even
// one that only touches.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/tetrahedron_geometry.cuh"
#include "vorx_tetrahedron/grid/grid_data.hpp"

namespace vorx::cuda {

inline constexpr int kOccupancyCells = 64;  ///< per axis
/// Boxes over more cells than this neither mark nor test cell by cell: they
/// set (or find) the map's all-occupied word, which turns culling off.
inline constexpr int kMaxOccupancyCellsPerBox = 512;

struct OccupancyFrame {
  float3 lo;
  float3 hi;
  float3 cellsPerUnit;
};

__device__ __forceinline__ float cellsPerUnit(float lo, float hi) {
  const float extent = hi - lo;
  return extent > 0.0f ? static_cast<float>(kOccupancyCells) / extent : 0.0f;
}

/// The frame of an object's map: its box this frame.
__device__ __forceinline__ OccupancyFrame occupancyFrame(const CollObjCuda::CollObjData& object) {
  const float3 lo = object.d_gridMinBox[0];
  const float3 hi = object.d_gridMaxBox[0];
  return OccupancyFrame{lo, hi, make_float3(cellsPerUnit(lo.x, hi.x), cellsPerUnit(lo.y, hi.y), cellsPerUnit(lo.z, hi.z))};
}

__device__ __forceinline__ int occupancyCell(float c, float lo, float perUnit) {
  const float f = (c - lo) * perUnit;
  if (!(f >= 0.0f)) return 0;  // below the box, or NaN from 0 * inf
  if (f >= static_cast<float>(kOccupancyCells - 1)) return kOccupancyCells - 1;
  return static_cast<int>(f);
}

struct OccupancyRange {
  int3 lo;
  int3 hi;
  __device__ __forceinline__ int count() const {
    return (hi.x - lo.x + 1) * (hi.y - lo.y + 1) * (hi.z - lo.z + 1);
  }
};

__device__ __forceinline__ OccupancyRange occupancyRange(const OccupancyFrame& frame, const TetrahedronBox& box) {
  return OccupancyRange{make_int3(occupancyCell(box.lo.x, frame.lo.x, frame.cellsPerUnit.x),
                                  occupancyCell(box.lo.y, frame.lo.y, frame.cellsPerUnit.y),
                                  occupancyCell(box.lo.z, frame.lo.z, frame.cellsPerUnit.z)),
                        make_int3(occupancyCell(box.hi.x, frame.lo.x, frame.cellsPerUnit.x),
                                  occupancyCell(box.hi.y, frame.lo.y, frame.cellsPerUnit.y),
                                  occupancyCell(box.hi.z, frame.lo.z, frame.cellsPerUnit.z))};
}

/// Calls visit(word, mask) for the words of the map that hold the range's
/// cells, with the bits of those cells: a row of the map (fixed y and z)
/// is two words, so a box sets or tests one or two words per row instead of
/// one bit per cell. Stops early, and returns true, when visit does.
template <typename Visit>
__device__ __forceinline__ bool anyRowWord(const OccupancyRange& range, Visit&& visit) {
  constexpr int kBitsPerWord = 32;
  static_assert(kOccupancyCells % kBitsPerWord == 0, "a row of the map is whole words");
  for (int z = range.lo.z; z <= range.hi.z; ++z) {
    for (int y = range.lo.y; y <= range.hi.y; ++y) {
      const int rowWord = (z * kOccupancyCells + y) * (kOccupancyCells / kBitsPerWord);
      for (int w = range.lo.x / kBitsPerWord; w <= range.hi.x / kBitsPerWord; ++w) {
        const int first = range.lo.x > w * kBitsPerWord ? range.lo.x - w * kBitsPerWord : 0;
        const int last = range.hi.x < (w + 1) * kBitsPerWord ? range.hi.x - w * kBitsPerWord : kBitsPerWord - 1;
        // Bits first..last; the shifts stay below 32.
        const unsigned int mask = (0xFFFFFFFFu >> (kBitsPerWord - 1 - last)) & (0xFFFFFFFFu << first);
        if (visit(rowWord + w, mask)) return true;
      }
    }
  }
  return false;
}

/// Sets the cells of an object's tetrahedron box in the object's map.
__device__ __forceinline__ void markOccupied(unsigned int* map, const OccupancyFrame& frame, const TetrahedronBox& box) {
  const OccupancyRange range = occupancyRange(frame, box);
  if (range.count() > kMaxOccupancyCellsPerBox) {
    if (device::loadRelaxed(&map[kOccupancyAllWord]) == 0) atomicOr(&map[kOccupancyAllWord], 1u);
    return;
  }
  anyRowWord(range, [&](int word, unsigned int mask) {
    // Neighbouring tetrahedra mark the same words: read before writing.
    if ((device::loadRelaxed(&map[word]) & mask) != mask) atomicOr(&map[word], mask);
    return false;
  });
}

/// False when `box` (of the other object) overlaps no tetrahedron box of the
/// map's object; true otherwise (and whenever the map cannot tell).
__device__ __forceinline__ bool touchesOccupied(const unsigned int* map, const OccupancyFrame& frame,
                                                const TetrahedronBox& box) {
  if (boxesApart(box, TetrahedronBox{frame.lo, frame.hi})) return false;
  if (map[kOccupancyAllWord] != 0) return true;
  const OccupancyRange range = occupancyRange(frame, box);
  if (range.count() > kMaxOccupancyCellsPerBox) return true;
  return anyRowWord(range, [&](int word, unsigned int mask) { return (map[word] & mask) != 0u; });
}

}  // namespace vorx::cuda
