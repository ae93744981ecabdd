#include "vorx_tetrahedron/grid/grid_sort.hpp"

#include <thrust/execution_policy.h>
#include <thrust/for_each.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/remove.h>
#include <thrust/sort.h>
#include <thrust/transform.h>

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

/// 1 where a sorted key repeats the one before it.
struct RepeatsPrevious {
  const unsigned long long* keys;
  __host__ __device__ int operator()(int i) const { return i > 0 && keys[i - 1] == keys[i]; }
};

struct IsSet {
  __host__ __device__ bool operator()(int flag) const { return flag != 0; }
};

// Repeats are flagged first and then removed, rather than left to
// thrust::unique: the unique of the Thrust that Debian ships (the CPU
// backend's) reads one element before its own buffer, which
// AddressSanitizer reports.
int sortAndUniquePairs(int2* pairs, int count) {
  if (count <= 0) return 0;
  const auto keys = DeviceBuffer<unsigned long long>::allocate(static_cast<std::size_t>(count));
  thrust::transform(thrust::device, pairs, pairs + count, keys.get(), PairToKey());
  thrust::sort(thrust::device, keys.get(), keys.get() + count);
  const auto repeats = DeviceBuffer<int>::allocate(static_cast<std::size_t>(count));
  thrust::transform(thrust::device, thrust::counting_iterator<int>(0), thrust::counting_iterator<int>(count),
                    repeats.get(), RepeatsPrevious{keys.get()});
  unsigned long long* end = thrust::remove_if(thrust::device, keys.get(), keys.get() + count, repeats.get(), IsSet());
  thrust::transform(thrust::device, keys.get(), end, pairs, KeyToPair());
  return static_cast<int>(end - keys.get());
}

void orderPairsSmallLarge(int2* pairs, int count) {
  if (count <= 0) return;
  thrust::for_each(thrust::device, pairs, pairs + count, switch_to_small_large_entry());
}

void sortByCode(unsigned int* codes, int* order, int count) {
  if (count <= 0) return;
  thrust::sort_by_key(thrust::device, codes, codes + count, order);
}

}  // namespace vorx
