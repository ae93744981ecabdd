#pragma once
// The grid's dimensions from the meshes: base cells, level count and table
// size. Host-only arithmetic, kept apart so that it can be checked on its own.

#include <cstdint>

namespace vorx::grid_sizing {

inline constexpr int kBucketSize = 133;            ///< 128 data slots and 5 trailer entries
inline constexpr int kUniformBuckets = 3756503;    ///< a prime
inline constexpr int kLayerBuckets = 131101;       ///< a prime, per level of the layered table

/// Hash modes 0 to 3 use the uniform table; every other value (negative ones
/// included, as an unsigned comparison has it) the layered one.
constexpr bool isUniformMode(int mode) { return static_cast<unsigned int>(mode) <= 3u; }

/// The least base extent. Cells map points through the reciprocal of their
/// edge, which overflows to infinity for edges below about 2.9e-39; every
/// cell then saturated, each tetrahedron covered more cells than a walk may
/// visit, and meshes of subnormal size lost every pair. Tetrahedra smaller
/// than this share the cells of level 0 instead, where a few share a cell.
inline constexpr float kSmallestBaseExtent = 0x1p-120f;

/// The smallest extent an object's cells are built from. Its smallest
/// tetrahedron extent, raised where needed so that the level count stays
/// bounded: at least 2^-24 of its largest extent (or of its box, for a mesh
/// of flat or point-like tetrahedra) and at least kSmallestBaseExtent, and 1
/// where the whole mesh is one point.
float baseExtent(float minExtent, float maxExtent, float boxSpan);

/// b moved onto a's power-of-two lattice: the largest a * 2^k (k >= 0)
/// strictly below b, or a itself when b <= 2a; for b < a the value halved
/// while its half stays above b and at or above kSmallestBaseExtent. 0 stays
/// 0. Needs a > 0.
float snapToLattice(float a, float b);

/// The smallest L >= 1 with maxExtent <= 2^L * minExtent (capped at the
/// grid's level limit). Needs minExtent > 0.
int levelCount(float minExtent, float maxExtent);

/// Bytes of a table of gridSize buckets, in 64 bits.
constexpr std::uint64_t tableBytes(std::int64_t gridSize, std::int64_t bucketSize) {
  return static_cast<std::uint64_t>(gridSize) * static_cast<std::uint64_t>(bucketSize) * 8u;
}

}  // namespace vorx::grid_sizing
