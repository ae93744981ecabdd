#include "vorx_tetrahedron/grid/grid_sort.hpp"

#include <thrust/execution_policy.h>
#include <thrust/for_each.h>
#include <thrust/sort.h>
#include <thrust/unique.h>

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

int sortAndUniquePairs(int2* pairs, int count) {
  if (count <= 0) return 0;
  thrust::sort(thrust::device, pairs, pairs + count, compare_int2_smaller());
  int2* end = thrust::unique(thrust::device, pairs, pairs + count, compare_int2_equal());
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
