/*
 * Implements the bucket tables and their per-size pools. A table is allocated zeroed and counts
 * frame stamps, re-initialising its buckets before the count would overflow. acquire keeps one
 * pool per grid and bucket size in a static registry of weak pointers, so grids of one size share
 * tables while any of them holds the pool. A lease takes an idle table or allocates a new one, and
 * its destructor returns the table to the idle list.
 */
#include "vorx_tetrahedron/grid/bucket_table.hpp"

#include <climits>
#include <map>
#include <utility>

#include "vorx_device/zeroed_memory.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/grid/kernels/grid_launchers.hpp"

namespace vorx {

// check prints the quoted call text with the CUDA error line when the allocation fails.
BucketTable::BucketTable(int gridSize, int bucketSize) : m_gridSize(gridSize), m_bucketSize(bucketSize) {
  // The size is computed in 64 bits; the printed call names the grid's fields.
  check(device::mallocZeroed(reinterpret_cast<void**>(&m_buckets), static_cast<std::size_t>(bytes())),
        "cudaMalloc((void**)&m_data.d_grid, m_data.gridSize * m_data.bucketSize * sizeof(int2))", __FILE__,
        __LINE__);
}

BucketTable::~BucketTable() { cudaFree(m_buckets); }

std::uint64_t BucketTable::bytes() const {
  return static_cast<std::uint64_t>(m_gridSize) * static_cast<std::uint64_t>(m_bucketSize) * sizeof(int2);
}

int BucketTable::nextStamp() {
  // INT_MAX is never handed out: after INT_MAX - 1 the buckets are reset and the next stamp is 1
  // again, so the increment below never overflows.
  if (m_nextStamp == INT_MAX) {
    initializeBuckets(m_buckets, m_gridSize, m_bucketSize);
    m_nextStamp = kFirstStamp;
  }
  return m_nextStamp++;
}

std::shared_ptr<BucketTablePool> BucketTablePool::acquire(int gridSize, int bucketSize) {
  // The live pools by size. Weak: a pool lives as long as a grid holds it.
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::weak_ptr<BucketTablePool>> pools;
  const std::lock_guard<std::mutex> lock(mutex);
  // A size seen for the first time inserts an empty weak pointer, whose lock gives null; entries
  // are never erased, and an expired one is refilled here.
  std::weak_ptr<BucketTablePool>& entry = pools[{gridSize, bucketSize}];
  if (auto pool = entry.lock()) return pool;
  auto pool = std::make_shared<BucketTablePool>(gridSize, bucketSize);
  entry = pool;
  return pool;
}

BucketTablePool::Lease BucketTablePool::lease() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_idle.empty()) {
      std::unique_ptr<BucketTable> table = std::move(m_idle.back());
      m_idle.pop_back();
      return Lease(this, std::move(table));
    }
    // Counted under the lock, so tableCount includes tables still being allocated.
    ++m_tables;
  }
  // Allocated outside the lock: a 3.8 GB allocation need not hold up the
  // checks that give tables back meanwhile.
  return Lease(this, std::make_unique<BucketTable>(m_gridSize, m_bucketSize));
}

// Called only from a lease's destructor. Leases keep a raw pool pointer, so the pool must outlive
// every lease.
void BucketTablePool::giveBack(std::unique_ptr<BucketTable> table) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_idle.push_back(std::move(table));
}

std::size_t BucketTablePool::tableCount() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_tables;
}

std::uint64_t BucketTablePool::bytes() const {
  return tableCount() * static_cast<std::uint64_t>(m_gridSize) * static_cast<std::uint64_t>(m_bucketSize) *
         sizeof(int2);
}

BucketTablePool::Lease::Lease(BucketTablePool* pool, std::unique_ptr<BucketTable> table)
    : m_pool(pool), m_table(std::move(table)) {}

// The moved-from lease keeps a null table, so its destructor gives nothing back.
BucketTablePool::Lease::Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_table(std::move(other.m_table)) {}

BucketTablePool::Lease::~Lease() {
  if (m_table != nullptr) m_pool->giveBack(std::move(m_table));
}

// Launches enough blocks of 512 threads to cover gridSize buckets, then waits, so the reset has
// finished before the restarted stamps are used.
void initializeBuckets(int2* buckets, int gridSize, int bucketSize) {
  constexpr unsigned int kThreads = 512;
  cuda::launchInitializeBuckets(dim3(blocksFor(static_cast<unsigned>(gridSize), kThreads)), dim3(kThreads), buckets,
                                gridSize, bucketSize);
  device::synchronize();
}

}  // namespace vorx
