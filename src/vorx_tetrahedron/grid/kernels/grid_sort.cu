#include "vorx_tetrahedron/grid/grid_sort.hpp"

#include <thrust/execution_policy.h>
#include <thrust/for_each.h>
#include <thrust/transform.h>

#include "vorx_device/sorting.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace vorx {

struct switch_to_small_large_entry {
  __host__ __device__ void operator()(int2& p) const {
    if (p.x > p.y) {
      const int swap = p.x;
      p.x = p.y;
      p.y = swap;
    }
  }
};

/// A pair as one 64-bit key, first index in the high half: ranks are never
/// negative, so keys sort as the pairs do lexicographically, and a key sort
/// is a radix sort where a sort of int2 with a comparator is a merge sort.
struct PairToKey {
  __host__ __device__ unsigned long long operator()(const int2& p) const {
    return (static_cast<unsigned long long>(static_cast<unsigned int>(p.x)) << 32) | static_cast<unsigned int>(p.y);
  }
};

struct KeyToPair {
  __host__ __device__ int2 operator()(unsigned long long key) const {
    return make_int2(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffull));
  }
};

int sortAndUniquePairs(int2* pairs, int count) {
  if (count <= 0) return 0;
  const auto keys = DeviceBuffer<unsigned long long>::allocate(static_cast<std::size_t>(count));
  thrust::transform(thrust::device, pairs, pairs + count, keys.get(), PairToKey());
  device::sortKeys(keys.get(), count);
  const int unique = device::uniqueSortedKeys(keys.get(), count);
  thrust::transform(thrust::device, keys.get(), keys.get() + unique, pairs, KeyToPair());
  return unique;
}

void orderPairsSmallLarge(int2* pairs, int count) {
  if (count <= 0) return;
  thrust::for_each(thrust::device, pairs, pairs + count, switch_to_small_large_entry());
}

void sortByCode(unsigned int* codes, int* order, int count) {
  if (count <= 0) return;
  device::sortByKey(codes, order, count);
}

}  // namespace vorx
