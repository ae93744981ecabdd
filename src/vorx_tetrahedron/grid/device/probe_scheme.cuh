#pragma once
// The probing schemes of the grid: which cell hash gives a cell's buckets.
//
// A scheme is chosen once per launch on the host, from the grid's hashMode,
// and handed to the kernels as a type, so a probe costs the hash alone and
// not a switch over every hash:
//   0  Djb2UniformProbing    calculateDJB2FixedShort over the whole table (gridSize)
//   1  SimpleProbing         calculateSimpleHash modulo levelSize
//   2  MortonLayeredProbing  calculateMortonLayered, 64^3 buckets per level
//   3  FnvProbing            calculateFNVHash modulo levelSize
//   any other mode (the layered sizing): Djb2LayeredProbing,
//   calculateDJB2HierarchicalShort, whose level term matches the layered layout.

#include <utility>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/grid/device/cell_hash.cuh"
#include "vorx_tetrahedron/grid/grid_data.hpp"

namespace vorx::cuda {

inline constexpr int kMortonLayerDimension = 64;

struct Djb2UniformProbing {
  __host__ __device__ __forceinline__ static unsigned int hash(const GridData& grid, int3 cell, int3 origin,
                                                               int level, int probe) {
    return calculateDJB2FixedShort(cell, grid.gridSize, level, origin, probe);
  }
};

struct SimpleProbing {
  __host__ __device__ __forceinline__ static unsigned int hash(const GridData& grid, int3 cell, int3 origin,
                                                               int level, int probe) {
    return calculateSimpleHash(cell, grid.levelSize, level, origin, probe);
  }
};

struct MortonLayeredProbing {
  __host__ __device__ __forceinline__ static unsigned int hash(const GridData&, int3 cell, int3 origin, int level,
                                                               int probe) {
    return calculateMortonLayered(cell, level, kMortonLayerDimension, origin, probe);
  }
};

struct FnvProbing {
  __host__ __device__ __forceinline__ static unsigned int hash(const GridData& grid, int3 cell, int3 origin,
                                                               int level, int probe) {
    return calculateFNVHash(cell, grid.levelSize, level, origin, probe);
  }
};

struct Djb2LayeredProbing {
  __host__ __device__ __forceinline__ static unsigned int hash(const GridData& grid, int3 cell, int3 origin,
                                                               int level, int probe) {
    return calculateDJB2HierarchicalShort(cell, grid.levelSize, level, origin, probe);
  }
};

/// Calls run(Scheme{}) with the scheme of `hashMode` and returns its result.
/// The host's one switch over the hash modes.
template <typename Run>
decltype(auto) withProbeScheme(int hashMode, Run&& run) {
  switch (hashMode) {
    case 0:
      return std::forward<Run>(run)(Djb2UniformProbing{});
    case 1:
      return std::forward<Run>(run)(SimpleProbing{});
    case 2:
      return std::forward<Run>(run)(MortonLayeredProbing{});
    case 3:
      return std::forward<Run>(run)(FnvProbing{});
    default:
      return std::forward<Run>(run)(Djb2LayeredProbing{});
  }
}

}  // namespace vorx::cuda
