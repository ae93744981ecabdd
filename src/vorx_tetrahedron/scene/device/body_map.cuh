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
#include "vorx_tetrahedron/scene/scene_data.hpp"

namespace vorx::scene {

inline constexpr int kEmptyVoxel = -1;
inline constexpr int kMixedVoxel = -2;

struct VoxelRange {
  int x0, y0, z0, x1, y1, z1;
};

__device__ __forceinline__ int voxelAxis(float v, float origin, float inverse, int resolution) {
  const float cell = floorf((v - origin) * inverse);
  return cell <= 0.0f ? 0 : (cell >= float(resolution - 1) ? resolution - 1 : int(cell));
}

__device__ __forceinline__ VoxelRange voxelsOfBox(const BodyMap& map, const float3& lo, const float3& hi) {
  const int r = map.resolution;
  return VoxelRange{voxelAxis(lo.x, map.origin.x, map.inverse.x, r), voxelAxis(lo.y, map.origin.y, map.inverse.y, r),
                    voxelAxis(lo.z, map.origin.z, map.inverse.z, r), voxelAxis(hi.x, map.origin.x, map.inverse.x, r),
                    voxelAxis(hi.y, map.origin.y, map.inverse.y, r), voxelAxis(hi.z, map.origin.z, map.inverse.z, r)};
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

__device__ __forceinline__ void markBox(const BodyMap& map, const float3& lo, const float3& hi, int body) {
  allVoxels(map, voxelsOfBox(map, lo, hi), [&](int voxel) {
    markVoxel(&map.voxels[voxel], body);
    return true;
  });
}

/// True when no other body's box touches a voxel of this box.
__device__ __forceinline__ bool aloneInVoxels(const BodyMap& map, const float3& lo, const float3& hi, int body) {
  return allVoxels(map, voxelsOfBox(map, lo, hi), [&](int voxel) { return map.voxels[voxel] == body; });
}

}  // namespace vorx::scene
