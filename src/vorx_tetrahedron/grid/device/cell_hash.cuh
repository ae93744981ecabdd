#pragma once
// Points to integer cells, and cells to buckets of the grid's table.
//
// Pure functions of their arguments, on the host and the device alike:
// insertion and lookup call them with the same arguments for the same cell,
// which is all that makes a cell findable again. All hash arithmetic is 32-bit
// and wraps modulo 2^32 (done in unsigned arithmetic, where wrapping is
// defined); "rem" is the truncating signed remainder.

#include <cstdint>

#include "vorx_device/runtime.hpp"

namespace vorx::cuda {

/// The 32-bit FNV-1a prime and offset basis.
inline constexpr std::uint32_t Prime = 16777619u;
inline constexpr std::uint32_t Seed = 0x811C9DC5u;

/// x truncated toward zero, saturated to the int range; NaN maps to 0. CUDA's
/// float-to-int conversion saturates the same way; writing it out keeps the
/// host defined for coordinates far beyond the cell range.
__host__ __device__ __forceinline__ int truncateToInt(float x) {
  if (x != x) return 0;
  if (x <= -2147483648.0f) return INT32_MIN;
  if (x >= 2147483648.0f) return INT32_MAX;
  return static_cast<int>(x);
}

/// The cell of p for cells of edge s: v = p < 0 ? p - s : p, truncated after
/// a multiplication by the reciprocal (no division). For negative p this is
/// the floor, and one below it at exact multiples of s. Non-decreasing in p,
/// so two overlapping intervals always share a cell.
///
/// Near the float limit p - s can overflow; v is then held at -FLT_MAX.
/// Left at -infinity it would put the low end of a box in cell INT_MIN and
/// its high end in an ordinary cell, a range no tetrahedron may span, and
/// the tetrahedron would be left out. Held, the map stays non-decreasing,
/// and a range only gets narrower.
__host__ __device__ __forceinline__ int cellOf(float p, float inverseEdge, float s) {
  constexpr float kLowest = -3.40282347e+38f;
  const float v = p < 0.0f ? p - s : p;
  return truncateToInt((v < kLowest ? kLowest : v) * inverseEdge);
}

/// getBucketInt with the reciprocal of s already at hand.
__host__ __device__ __forceinline__ int3 cellOfPoint(float3 p, float inverseEdge, float s) {
  return make_int3(cellOf(p.x, inverseEdge, s), cellOf(p.y, inverseEdge, s), cellOf(p.z, inverseEdge, s));
}

__host__ __device__ __forceinline__ int3 getBucketInt(float3 p, float s) { return cellOfPoint(p, 1.0f / s, s); }

/// a rem b made non-negative: r + |b| for a negative r. b must not be 0.
__host__ __device__ __forceinline__ int modulo(int a, int b) {
  const long long r = static_cast<long long>(a) % b;
  return static_cast<int>(r < 0 ? r + (b < 0 ? -static_cast<long long>(b) : b) : r);
}

/// The low 10 bits of v spread so that bit i moves to bit 3i.
__host__ __device__ __forceinline__ int separateByTwo(int v) {
  std::uint32_t x = static_cast<std::uint32_t>(v) & 0x3FFu;
  x = (x | (x << 16)) & 0x030000FFu;
  x = (x | (x << 8)) & 0x0300F00Fu;
  x = (x | (x << 4)) & 0x030C30C3u;
  x = (x | (x << 2)) & 0x09249249u;
  return static_cast<int>(x);
}

/// cell - origin per axis, wrapping.
__host__ __device__ __forceinline__ int3 cellOffset(int3 cell, int3 origin) {
  return make_int3(static_cast<int>(static_cast<std::uint32_t>(cell.x) - static_cast<std::uint32_t>(origin.x)),
                   static_cast<int>(static_cast<std::uint32_t>(cell.y) - static_cast<std::uint32_t>(origin.y)),
                   static_cast<int>(static_cast<std::uint32_t>(cell.z) - static_cast<std::uint32_t>(origin.z)));
}

__host__ __device__ __forceinline__ std::uint32_t djb2Step(std::uint32_t h, int value) {
  return h * 33u + static_cast<std::uint32_t>(value);
}

/// DJB2 over the offset, level and probe number, reduced by the first of
/// n - 2, n - 3, ... that leaves a non-zero remainder. Range 0 to n - 3. The
/// divisor search is bounded: h = 0 (which every divisor divides) and tables
/// of fewer than 3 buckets map to bucket 0.
__host__ __device__ __forceinline__ unsigned int calculateDJB2FixedShort(int3 cell, int n, int level, int3 origin,
                                                                         int t) {
  const int3 d = cellOffset(cell, origin);
  std::uint32_t h = 5381u;
  h = djb2Step(h, d.x);
  h = djb2Step(h, d.y);
  h = djb2Step(h, d.z);
  h = djb2Step(h, level);
  h = djb2Step(h, t);
  h = djb2Step(h, 1);
  // Every divisor divides 0: the search would run down to 1.
  if (h == 0u) return 0u;
  const int signedHash = static_cast<int>(h);
  for (int m = n - 2; m >= 1; --m) {
    const int r = signedHash % m;
    if (r != 0) return static_cast<unsigned int>(r < 0 ? r + m : r);
  }
  return 0u;
}

/// A multiplicative hash of the offset plus level and probe number, modulo n.
/// Consecutive probes are consecutive buckets.
__host__ __device__ __forceinline__ unsigned int calculateSimpleHash(int3 cell, int n, int level, int3 origin, int t) {
  const int3 d = cellOffset(cell, origin);
  const std::uint32_t h = static_cast<std::uint32_t>(level) + static_cast<std::uint32_t>(t) +
                          static_cast<std::uint32_t>(d.x) * 0x8DA6B343u + static_cast<std::uint32_t>(d.y) * 0xD8163841u +
                          static_cast<std::uint32_t>(d.z) * 0xCB1AB31Fu;
  return static_cast<unsigned int>(modulo(static_cast<int>(h), n));
}

/// Interleaved bits of the offset (taken as 16-bit, rem dim, each probe moving
/// 5 cells along the diagonal), in a block of dim^3 buckets per level.
__host__ __device__ __forceinline__ unsigned int calculateMortonLayered(int3 cell, int level, int dim, int3 origin,
                                                                        int t) {
  const int3 d = cellOffset(cell, origin);
  const std::uint32_t shift = 5u * static_cast<std::uint32_t>(t);
  const int ux = static_cast<std::int16_t>(static_cast<std::uint32_t>(d.x) + shift) % dim;
  const int uy = static_cast<std::int16_t>(static_cast<std::uint32_t>(d.y) + shift) % dim;
  const int uz = static_cast<std::int16_t>(static_cast<std::uint32_t>(d.z) + shift) % dim;
  const std::uint32_t code = static_cast<std::uint32_t>(separateByTwo(ux)) |
                             (static_cast<std::uint32_t>(separateByTwo(uy)) << 1) |
                             (static_cast<std::uint32_t>(separateByTwo(uz)) << 2);
  const std::uint32_t block = static_cast<std::uint32_t>(dim) * static_cast<std::uint32_t>(dim) *
                              static_cast<std::uint32_t>(dim);
  return code + static_cast<std::uint32_t>(level) * block;
}

__host__ __device__ __forceinline__ std::uint32_t fnvBytes(std::uint32_t h, int value) {
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  for (int byte = 0; byte < 4; ++byte) h = (h ^ ((v >> (8 * byte)) & 0xFFu)) * Prime;
  return h;
}

/// FNV-1a over the 16 little-endian bytes of the offset and level + probe, modulo n.
__host__ __device__ __forceinline__ unsigned int calculateFNVHash(int3 cell, int n, int level, int3 origin, int t) {
  const int3 d = cellOffset(cell, origin);
  std::uint32_t h = Seed;
  h = fnvBytes(h, d.x);
  h = fnvBytes(h, d.y);
  h = fnvBytes(h, d.z);
  h = fnvBytes(h, static_cast<int>(static_cast<std::uint32_t>(level) + static_cast<std::uint32_t>(t)));
  return static_cast<unsigned int>(modulo(static_cast<int>(h), n));
}

/// Double hashing inside the layer of n buckets that belongs to the level.
/// Tables of fewer than 4 buckets per layer use the layer's first bucket.
__host__ __device__ __forceinline__ unsigned int calculateDJB2HierarchicalShort(int3 cell, int n, int level,
                                                                                int3 origin, int t) {
  if (n < 4) return static_cast<unsigned int>(level > 0 ? n * level : 0);
  const int3 d = cellOffset(cell, origin);
  std::uint32_t h = 5381u;
  h = djb2Step(h, d.x);
  h = djb2Step(h, d.y);
  h = djb2Step(h, d.z);
  h = djb2Step(h, 1);
  const int signedHash = static_cast<int>(h);
  int step = signedHash % (n - 2);
  if (t >= 6 || step == 0) step = signedHash % (n - 3);
  const std::uint32_t home = static_cast<std::uint32_t>(signedHash % n);
  const int probe = static_cast<int>(home - static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(step));
  const std::uint32_t layer = level > 0 ? static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(level) : 0u;
  return static_cast<unsigned int>(modulo(probe, n)) + layer;
}

}  // namespace vorx::cuda
