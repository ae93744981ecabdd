#pragma once
// The buckets a cell may occupy, in the order insertion and lookup try them.
//
// Probe t of a cell is the hash of the grid's probing scheme
// (probe_scheme.cuh), given the cell's offset, its level and t.
// Every probe is brought into 0 .. gridSize - 1 by a remainder, so that no
// probe leaves the table; a cell whose hash falls beyond it (Morton codes of
// high levels) then shares buckets with others instead of being dropped, and
// cell keys keep the cells apart. Hashed probes can repeat themselves (the
// Morton probe walks a diagonal of 64 cells and comes back; a hash may hit a
// bucket twice), so after kHashedProbes the sequence goes on bucket by
// bucket from the last hashed one, where every probe is a new bucket. A
// sequence ends after kMaxProbes probes.

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/grid/device/probe_scheme.cuh"
#include "vorx_tetrahedron/grid/grid_data.hpp"

namespace vorx::cuda {

/// Probes one insertion or lookup may make. Far above what a table that is
/// not overfull needs (one or two), and low enough that an overfull one
/// cannot stall a kernel.
inline constexpr int kMaxProbes = 256;

/// Probes taken from the cell hash before the sequence turns linear.
inline constexpr int kHashedProbes = 32;

/// The buckets of one cell under probing scheme Scheme.
template <typename Scheme>
class ProbeSequence {
 public:
  __host__ __device__ __forceinline__ ProbeSequence(const GridData& grid, int3 cell, int3 origin, int level)
      : m_grid(grid), m_cell(cell), m_origin(origin), m_level(level), m_probe(0), m_bucket(bucketOf(0)) {}

  /// The current probe's bucket, in 0 .. gridSize - 1.
  __host__ __device__ __forceinline__ int bucket() const { return m_bucket; }
  __host__ __device__ __forceinline__ int probe() const { return m_probe; }

  /// Moves to the next probe; false once the limit is reached.
  __host__ __device__ __forceinline__ bool advance() {
    if (m_probe + 1 >= kMaxProbes) return false;
    ++m_probe;
    m_bucket = m_probe < kHashedProbes ? bucketOf(m_probe) : (m_bucket + 1) % m_grid.gridSize;
    return true;
  }

 private:
  __host__ __device__ __forceinline__ int bucketOf(int probe) const {
    const unsigned int hash = Scheme::hash(m_grid, m_cell, m_origin, m_level, probe);
    return static_cast<int>(hash % static_cast<unsigned int>(m_grid.gridSize));
  }

  const GridData& m_grid;
  int3 m_cell;
  int3 m_origin;
  int m_level;
  int m_probe;
  int m_bucket;
};

}  // namespace vorx::cuda
