#include "vorx_tetrahedron/grid/grid_sort.hpp"

#include <thrust/execution_policy.h>
#include <thrust/for_each.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/remove.h>
#include <thrust/sort.h>
#include <thrust/transform.h>

#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace vorx {

struct compare_int2_smaller {
  __host__ __device__ bool operator()(const int2& a, const int2& b) const {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  }
};

struct compare_int2_equal {
  __host__ __device__ bool operator()(const int2& a, const int2& b) const { return a.x == b.x && a.y == b.y; }
};

struct switch_to_small_large_entry {
  __host__ __device__ void operator()(int2& p) const {
    if (p.x > p.y) {
      const int swap = p.x;
      p.x = p.y;
      p.y = swap;
    }
  }
};

/// 1 where a sorted pair repeats the one before it.
struct RepeatsPrevious {
  const int2* pairs;
  __host__ __device__ int operator()(int i) const { return i > 0 && compare_int2_equal()(pairs[i - 1], pairs[i]); }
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
  thrust::sort(thrust::device, pairs, pairs + count, compare_int2_smaller());
  const auto repeats = DeviceBuffer<int>::allocate(static_cast<std::size_t>(count));
  thrust::transform(thrust::device, thrust::counting_iterator<int>(0), thrust::counting_iterator<int>(count),
                    repeats.get(), RepeatsPrevious{pairs});
  int2* end = thrust::remove_if(thrust::device, pairs, pairs + count, repeats.get(), IsSet());
  return static_cast<int>(end - pairs);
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
