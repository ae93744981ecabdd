#pragma once
// The body map: a coarse voxel grid over the scene in which every
// tetrahedron's box marks the voxels it touches with its body, or as mixed
// where another body's box touched them too. A tetrahedron whose box touches
// only voxels of its own body meets no box of another body: two overlapping
// boxes share a point, and the voxel of that point is marked by both (voxel
// indices rise with the coordinate, so a box's range holds the voxel of
// each of its points). Where its body tests no pairs within itself, such a
// tetrahedron can be in no pair, and stays out of the cell table.

#include "vorx_device/device.cuh"
#include "vorx_device/unroll.hpp"
#include "vorx_tetrahedron/scene/scene_data.hpp"

namespace vorx::scene {

inline constexpr int kEmptyVoxel = -1;
inline constexpr int kMixedVoxel = -2;

struct VoxelRange {
  int x0, y0, z0, x1, y1, z1;
};

/// The voxel of coordinate v along one axis, clamped to the map. Below 1 the
/// answer is 0 whatever the fraction, and from 1 on truncation is the floor:
/// one conversion where a floor costs the portable host build a handful of
/// instructions per axis, three times per vertex.
__device__ __forceinline__ int voxelAxis(float v, float origin, float inverse, int resolution) {
  const float cell = (v - origin) * inverse;
  return !(cell >= 1.0f) ? 0 : (cell >= float(resolution - 1) ? resolution - 1 : int(cell));
}

/// A vertex's voxel in one word, kVoxelBits per axis.
__device__ __forceinline__ int packVertexVoxel(const BodyMap& map, const float3& p) {
  const int r = map.resolution;
  return voxelAxis(p.x, map.origin.x, map.inverse.x, r) | voxelAxis(p.y, map.origin.y, map.inverse.y, r) << kVoxelBits |
         voxelAxis(p.z, map.origin.z, map.inverse.z, r) << 2 * kVoxelBits;
}

/// The voxels of a tetrahedron's box from its four vertices' voxels: the
/// voxel of a box's bound is the least (greatest) of its vertices' voxels,
/// since voxelAxis never falls as the coordinate rises.
__device__ __forceinline__ VoxelRange voxelsOfVertices(const int (&packed)[4]) {
  constexpr int kMask = kLargestBodyMapResolution - 1;
  VoxelRange v{kMask, kMask, kMask, 0, 0, 0};
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) {
    const int x = packed[k] & kMask, y = (packed[k] >> kVoxelBits) & kMask, z = (packed[k] >> 2 * kVoxelBits) & kMask;
    v.x0 = x < v.x0 ? x : v.x0;
    v.y0 = y < v.y0 ? y : v.y0;
    v.z0 = z < v.z0 ? z : v.z0;
    v.x1 = x > v.x1 ? x : v.x1;
    v.y1 = y > v.y1 ? y : v.y1;
    v.z1 = z > v.z1 ? z : v.z1;
  }
  return v;
}

/// The least range that holds both.
__device__ __forceinline__ VoxelRange unite(const VoxelRange& a, const VoxelRange& b) {
  return VoxelRange{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.z0 < b.z0 ? a.z0 : b.z0,
                    a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.z1 > b.z1 ? a.z1 : b.z1};
}

/// Whether range `outer` holds range `inner`.
__device__ __forceinline__ bool holds(const VoxelRange& outer, const VoxelRange& inner) {
  return (outer.x0 <= inner.x0) & (outer.y0 <= inner.y0) & (outer.z0 <= inner.z0) & (inner.x1 <= outer.x1) &
         (inner.y1 <= outer.y1) & (inner.z1 <= outer.z1);
}

/// Consecutive stored tetrahedra that one thread marks into the map, and
/// that are left out of the table at once where their voxels together meet
/// no other body.
inline constexpr int kTetsPerMapGroup = 8;

/// A voxel range in one word, kVoxelBits per bound (30 bits, never
/// negative): the voxels' pass keeps it for the entries' pass, which then
/// reads the map without computing the range again.
__device__ __forceinline__ int packVoxels(const VoxelRange& v) {
  constexpr int b = kVoxelBits;
  return v.x0 | v.y0 << b | v.z0 << 2 * b | v.x1 << 3 * b | v.y1 << 4 * b | v.z1 << 5 * b;
}

__device__ __forceinline__ VoxelRange unpackVoxels(int packed) {
  const auto bound = [packed](int k) { return (packed >> (kVoxelBits * k)) & (kLargestBodyMapResolution - 1); };
  return VoxelRange{bound(0), bound(1), bound(2), bound(3), bound(4), bound(5)};
}

/// Marks one voxel with `body`: empty becomes the body, another body's
/// becomes mixed. Bounded: a voxel changes at most twice.
__device__ __forceinline__ void markVoxel(int* voxel, int body) {
  int seen = device::loadRelaxed(voxel);
  while (seen != body && seen != kMixedVoxel) {
    const int wanted = seen == kEmptyVoxel ? body : kMixedVoxel;
    const int prior = atomicCAS(voxel, seen, wanted);
    if (prior == seen) return;
    seen = prior;
  }
}

/// Calls f(voxel index) for every voxel of the range, until f returns false.
template <typename F>
__device__ __forceinline__ bool allVoxels(const BodyMap& map, const VoxelRange& v, F&& f) {
  const int r = map.resolution;
  for (int z = v.z0; z <= v.z1; ++z) {
    for (int y = v.y0; y <= v.y1; ++y) {
      for (int x = v.x0; x <= v.x1; ++x) {
        if (!f((z * r + y) * r + x)) return false;
      }
    }
  }
  return true;
}

/// Most boxes are smaller than a voxel and touch at most two per axis: their
/// voxels are visited as the eight corners of a 2x2x2 block, some of them
/// twice, which marks and reads the same voxels as the loops do without the
/// loops' branches on the box's size (on the host, mispredicted exits of
/// those loops were most of the map's cost).
__device__ __forceinline__ bool withinTwoPerAxis(const VoxelRange& v) {
  return v.x1 - v.x0 <= 1 && v.y1 - v.y0 <= 1 && v.z1 - v.z0 <= 1;
}

__device__ __forceinline__ int cornerVoxel(const BodyMap& map, const VoxelRange& v, int k) {
  const int x = (k & 1) != 0 ? v.x1 : v.x0;
  const int y = (k & 2) != 0 ? v.y1 : v.y0;
  const int z = (k & 4) != 0 ? v.z1 : v.z0;
  return (z * map.resolution + y) * map.resolution + x;
}

__device__ __forceinline__ void markVoxels(const BodyMap& map, const VoxelRange& v, int body) {
  if (withinTwoPerAxis(v)) {
    VORX_UNROLL
    for (int k = 0; k < 8; ++k) markVoxel(&map.voxels[cornerVoxel(map, v, k)], body);
    return;
  }
  allVoxels(map, v, [&](int voxel) {
    markVoxel(&map.voxels[voxel], body);
    return true;
  });
}

/// True when no other body's box touches a voxel of the range.
__device__ __forceinline__ bool aloneInVoxels(const BodyMap& map, const VoxelRange& v, int body) {
  if (withinTwoPerAxis(v)) {
    bool alone = true;
    VORX_UNROLL
    for (int k = 0; k < 8; ++k) alone &= map.voxels[cornerVoxel(map, v, k)] == body;
    return alone;
  }
  return allVoxels(map, v, [&](int voxel) { return map.voxels[voxel] == body; });
}

}  // namespace vorx::scene
