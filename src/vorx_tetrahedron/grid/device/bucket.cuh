#pragma once
// One bucket of the grid's table: 128 data slots and a trailer of five
// entries. Kernels reach the trailer only through this view.
//
//   entry          x word              y word
//   0 .. 127       tetrahedron rank    object id          (data slots)
//   size - 5       lock (0 free)       chain index (0 = head of the cell)
//   size - 4       frame stamp         cell key: level * 2 + object id
//   size - 3       next bucket or -1   cell key: z offset
//   size - 2       cell key: x offset  cell key: y offset
//   size - 1       entry counter       -
//
// A data slot names its tetrahedron by rank, its place in the grid's
// spatial order (GridData::d_order). The cell key is the cell's full identity: object, level and offset from
// the object's origin cell. Two different cells never share a key, so they
// never share a bucket chain. A bucket stamped with another frame is empty;
// nothing else of it is read then.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/grid/grid_data.hpp"

namespace vorx::cuda {

struct CellKey {
  int x, y, z;  ///< offset of the cell from the object's origin cell
  int tag;      ///< level * 2 + object id
};

__host__ __device__ __forceinline__ CellKey makeCellKey(int3 offset, int level, int objectId) {
  return CellKey{offset.x, offset.y, offset.z, level * 2 + objectId};
}

__host__ __device__ __forceinline__ bool operator==(const CellKey& a, const CellKey& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag;
}

inline constexpr int kTrailerEntries = 5;

class Bucket {
 public:
  __device__ __forceinline__ Bucket(int2* table, int bucketSize, int index)
      : m_entries(table + static_cast<std::size_t>(index) * static_cast<std::size_t>(bucketSize)), m_size(bucketSize) {}
  __device__ __forceinline__ Bucket(const GridData& grid, int index) : Bucket(grid.d_grid, grid.bucketSize, index) {}

  __device__ __forceinline__ int numSlots() const { return m_size - kTrailerEntries; }
  __device__ __forceinline__ int2* slot(int n) const { return m_entries + n; }

  __device__ __forceinline__ int* lock() const { return &m_entries[m_size - 5].x; }
  __device__ __forceinline__ int* counter() const { return &m_entries[m_size - 1].x; }

  // Trailer words are read and written through volatile accesses: inside the
  // lock another thread may just have written them, and a cached copy must
  // not stand in for memory.
  __device__ __forceinline__ int stamp() const { return load(&m_entries[m_size - 4].x); }
  __device__ __forceinline__ void setStamp(int frame) const { store(&m_entries[m_size - 4].x, frame); }
  __device__ __forceinline__ int next() const { return load(&m_entries[m_size - 3].x); }
  __device__ __forceinline__ void setNext(int bucket) const { store(&m_entries[m_size - 3].x, bucket); }
  __device__ __forceinline__ int chainIndex() const { return load(&m_entries[m_size - 5].y); }
  __device__ __forceinline__ void setChainIndex(int index) const { store(&m_entries[m_size - 5].y, index); }
  __device__ __forceinline__ int count() const { return load(counter()); }
  __device__ __forceinline__ void setCount(int n) const { store(counter(), n); }

  __device__ __forceinline__ CellKey key() const {
    return CellKey{load(&m_entries[m_size - 2].x), load(&m_entries[m_size - 2].y), load(&m_entries[m_size - 3].y),
                   load(&m_entries[m_size - 4].y)};
  }
  __device__ __forceinline__ void setKey(const CellKey& key) const {
    store(&m_entries[m_size - 2].x, key.x);
    store(&m_entries[m_size - 2].y, key.y);
    store(&m_entries[m_size - 3].y, key.z);
    store(&m_entries[m_size - 4].y, key.tag);
  }

  /// Entries stored in this bucket: the counter, which goes on counting the
  /// insertions that pass a full bucket, capped at the slots.
  __device__ __forceinline__ int filledSlots() const {
    const int n = count();
    return n < numSlots() ? n : numSlots();
  }

  /// The state of a bucket that no frame has claimed.
  __device__ __forceinline__ void initialize() const {
    for (int n = 0; n < m_size - 1; ++n) m_entries[n] = make_int2(-1, -1);
    m_entries[m_size - 1] = make_int2(0, -1);
    m_entries[m_size - 5].x = 0;
  }

 private:
  // Trailer words are read by threads that do not hold the bucket's lock.
  __device__ __forceinline__ static int load(const int* word) { return device::loadRelaxed(word); }
  __device__ __forceinline__ static void store(int* word, int value) { device::storeRelaxed(word, value); }

  int2* m_entries;
  int m_size;
};

}  // namespace vorx::cuda
