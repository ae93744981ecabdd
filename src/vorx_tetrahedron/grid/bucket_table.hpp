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
  /// The table of gridSize buckets of bucketSize entries, allocated if no
  /// live grid holds one. A new table is zeroed, and a zero bucket reads as
  /// unclaimed (stamp 0 is never handed out, the lock is free), so it needs
  /// no initialisation pass: on the CPU device its pages then stay untouched
  /// until a cell lands in them. Exits the process
  /// with the CUDA error line when the allocation fails.
  static std::shared_ptr<BucketTable> acquire(int gridSize, int bucketSize);

  ~BucketTable();
  BucketTable(const BucketTable&) = delete;
  BucketTable& operator=(const BucketTable&) = delete;

  int2* buckets() const { return m_buckets; }
  int gridSize() const { return m_gridSize; }
  int bucketSize() const { return m_bucketSize; }
  std::uint64_t bytes() const;

  /// A frame stamp no other check on this table has used. The stamps run
  /// 1, 2, 3, ... (0 is the stamp of a zeroed bucket); before they would
  /// wrap the buckets are initialised again and the count starts over.
  int nextStamp();

 private:
  BucketTable(int gridSize, int bucketSize, int2* buckets);

  int2* m_buckets;
  int m_gridSize;
  int m_bucketSize;
  static constexpr int kFirstStamp = 1;
  int m_nextStamp = kFirstStamp;
};

/// Sets every bucket of the array to "never claimed".
void initializeBuckets(int2* buckets, int gridSize, int bucketSize);

}  // namespace vorx
