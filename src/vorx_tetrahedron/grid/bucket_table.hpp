#pragma once
// The grid's bucket array, shared by every grid of the same size.
//
// A grid's content lives only for the check that fills it: population,
// queries and narrow phase run inside one call, and the next call fills the
// grid anew under a new frame stamp. So grids may take turns on one array as
// long as no two checks ever use the same stamp; the table hands the stamps
// out. With 3,756,503 buckets of 133 entries (3.8 GB) per uniform table,
// sharing is what lets many facades, or a demo's many scenes, hold grids at
// once. The array is freed when the last grid using it goes.

#include <cstdint>
#include <memory>

#include "vorx_device/runtime.hpp"

namespace vorx {

class BucketTable {
 public:
  /// The table of gridSize buckets of bucketSize entries, allocated (and left
  /// uninitialised, see needsInitialization) if no live grid holds one. Exits the process
  /// with the CUDA error line when the allocation fails.
  static std::shared_ptr<BucketTable> acquire(int gridSize, int bucketSize);

  ~BucketTable();
  BucketTable(const BucketTable&) = delete;
  BucketTable& operator=(const BucketTable&) = delete;

  int2* buckets() const { return m_buckets; }
  int gridSize() const { return m_gridSize; }
  int bucketSize() const { return m_bucketSize; }
  std::uint64_t bytes() const;

  /// True for a new table until a grid has initialised its buckets.
  bool needsInitialization() const { return !m_initialized; }
  void markInitialized() { m_initialized = true; }

  /// A frame stamp no other check on this table has used. The stamps run
  /// 0, 1, 2, ...; before they would wrap the buckets are initialised again
  /// and the count starts over.
  int nextStamp();

 private:
  BucketTable(int gridSize, int bucketSize, int2* buckets);

  int2* m_buckets;
  int m_gridSize;
  int m_bucketSize;
  int m_nextStamp = 0;
  bool m_initialized = false;
};

/// Sets every bucket of the array to "never claimed".
void initializeBuckets(int2* buckets, int gridSize, int bucketSize);

}  // namespace vorx
