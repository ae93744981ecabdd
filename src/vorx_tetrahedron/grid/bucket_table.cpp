#include "vorx_tetrahedron/grid/bucket_table.hpp"

#include <climits>
#include <map>
#include <utility>

#include "vorx_device/zeroed_memory.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/grid/grid_launchers.hpp"

namespace vorx {

namespace {

using TableKey = std::pair<int, int>;

/// The live tables by size. Weak: a table lives as long as a grid holds it.
std::map<TableKey, std::weak_ptr<BucketTable>>& liveTables() {
  static std::map<TableKey, std::weak_ptr<BucketTable>> tables;
  return tables;
}

}  // namespace

std::shared_ptr<BucketTable> BucketTable::acquire(int gridSize, int bucketSize) {
  auto& tables = liveTables();
  const TableKey key{gridSize, bucketSize};
  if (auto table = tables[key].lock()) return table;
  int2* buckets = nullptr;
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(gridSize) * static_cast<std::uint64_t>(bucketSize) * sizeof(int2);
  // The size is computed in 64 bits; the printed call names the grid's fields.
  check(device::mallocZeroed(reinterpret_cast<void**>(&buckets), static_cast<std::size_t>(bytes)),
        "cudaMalloc((void**)&m_data.d_grid, m_data.gridSize * m_data.bucketSize * sizeof(int2))", __FILE__,
        __LINE__);
  std::shared_ptr<BucketTable> table(new BucketTable(gridSize, bucketSize, buckets));
  tables[key] = table;
  return table;
}

BucketTable::BucketTable(int gridSize, int bucketSize, int2* buckets)
    : m_buckets(buckets), m_gridSize(gridSize), m_bucketSize(bucketSize) {}

BucketTable::~BucketTable() { cudaFree(m_buckets); }

std::uint64_t BucketTable::bytes() const {
  return static_cast<std::uint64_t>(m_gridSize) * static_cast<std::uint64_t>(m_bucketSize) * sizeof(int2);
}

int BucketTable::nextStamp() {
  if (m_nextStamp == INT_MAX) {
    initializeBuckets(m_buckets, m_gridSize, m_bucketSize);
    m_nextStamp = kFirstStamp;
  }
  return m_nextStamp++;
}

void initializeBuckets(int2* buckets, int gridSize, int bucketSize) {
  constexpr unsigned int kThreads = 512;
  cuda::launchInitializeBuckets(dim3(blocksFor(static_cast<unsigned>(gridSize), kThreads)), dim3(kThreads), buckets,
                                gridSize, bucketSize);
  cudaDeviceSynchronize();
}

}  // namespace vorx
