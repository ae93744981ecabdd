#pragma once
// The grid's bucket arrays, and the pool that hands them to the checks.
//
// A grid's content lives only for the check that fills it: population,
// queries and narrow phase run inside one call, and the next call fills the
// grid anew under a new frame stamp. So a check leases a table from the pool
// of its size for its own duration and gives it back at its end: grids of
// one size take turns on the same tables, and no two running checks ever
// hold the same table. A table's stamps run on across leases, so that a
// check never reads another check's buckets as its own.
//
// Memory: a pool holds as many tables as checks of its size have run at the
// same time, at most one per host thread that runs checks. Checks run one
// after the other (a demo's many scenes) hold one table per size; with
// 3,756,503 buckets of 133 entries (3.8 GB) per uniform table, that sharing is
// what lets many facades hold grids at once. The tables are freed when the
// last grid of their size goes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vorx_device/runtime.hpp"

namespace vorx {

/// One array of gridSize buckets of bucketSize entries, and its frame stamps.
class BucketTable {
 public:
  /// Allocates the array, zeroed. A zero bucket reads as unclaimed (stamp 0
  /// is never handed out, the lock is free), so it needs no initialisation
  /// pass: on the CPU device its pages then stay untouched until a cell
  /// lands in them. Exits the process with the CUDA error line when the
  /// allocation fails.
  BucketTable(int gridSize, int bucketSize);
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
  /// Only the check that holds the table calls it.
  int nextStamp();

 private:
  int2* m_buckets = nullptr;
  int m_gridSize;
  int m_bucketSize;
  static constexpr int kFirstStamp = 1;
  int m_nextStamp = kFirstStamp;
};

/// The tables of one size, handed out one check at a time. Safe to lease
/// from many host threads.
class BucketTablePool {
 public:
  /// A table held by one check; it goes back to the pool when the lease ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();
    BucketTable& table() const { return *m_table; }

   private:
    friend class BucketTablePool;
    Lease(BucketTablePool* pool, std::unique_ptr<BucketTable> table);
    BucketTablePool* m_pool;
    std::unique_ptr<BucketTable> m_table;
  };

  /// The pool of tables of gridSize x bucketSize, shared by every holder
  /// while one lives.
  static std::shared_ptr<BucketTablePool> acquire(int gridSize, int bucketSize);

  /// An idle table of the pool, or a new one when every table is held.
  Lease lease();

  int gridSize() const { return m_gridSize; }
  int bucketSize() const { return m_bucketSize; }
  /// Tables the pool has allocated (held or idle).
  std::size_t tableCount() const;
  /// Device bytes of those tables.
  std::uint64_t bytes() const;

  BucketTablePool(int gridSize, int bucketSize) : m_gridSize(gridSize), m_bucketSize(bucketSize) {}

 private:
  void giveBack(std::unique_ptr<BucketTable> table);

  const int m_gridSize;
  const int m_bucketSize;
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<BucketTable>> m_idle;
  std::size_t m_tables = 0;
};

/// Sets every bucket of the array to "never claimed".
void initializeBuckets(int2* buckets, int gridSize, int bucketSize);

}  // namespace vorx
