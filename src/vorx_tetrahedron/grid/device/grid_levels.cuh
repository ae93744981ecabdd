#pragma once
// Which level of the hierarchy a tetrahedron lives at, and how large the cells
// of a level are. Shared by the host (sizing) and the kernels (insertion and
// lookup), so that both compute the very same floats.
//
// With h the object's half base cell, the cell edge of level L is
// h * 2^(L + 1), and a tetrahedron of extent e lives at the smallest L with
// an edge of at least e, so that its box touches at most two cells per axis
// (three where a vertex sits exactly on a negative multiple of the edge).

#include "vorx_device/runtime.hpp"

namespace vorx {

/// The most levels a grid has. Levels above the largest tetrahedron's stay
/// empty; the cap only bounds the loops for extents that are not finite.
inline constexpr int kMaxGridLevels = 64;

__host__ __device__ __forceinline__ float cellEdge(float halfCell, int level) {
  float edge = 2.0f * halfCell;
  for (int l = 0; l < level; ++l) edge *= 2.0f;
  return edge;
}

/// Smallest L in 0..maxLevel whose cell edge is at least `extent`, else
/// maxLevel. A NaN extent gets level 0; the loop ends for every input.
__host__ __device__ __forceinline__ int levelOf(float extent, float halfCell, int maxLevel) {
  float edge = 2.0f * halfCell;
  int level = 0;
  while (level < maxLevel && edge < extent) {
    edge *= 2.0f;
    ++level;
  }
  return level;
}

/// The level of a tetrahedron of extent `extent` in a grid of half base cell
/// `halfCell`: where that grid stores it, or where its walk through that grid
/// starts. One function for both, capped only by the level limit, so that it
/// orders any two tetrahedra as their extents do.
__host__ __device__ __forceinline__ int gridLevelOf(float extent, float halfCell) {
  return levelOf(extent, halfCell, kMaxGridLevels);
}

}  // namespace vorx
