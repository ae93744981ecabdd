#pragma once
// The device's sorts on an NVIDIA GPU: Thrust over raw device pointers.

#include <thrust/copy.h>
#include <thrust/execution_policy.h>
#include <thrust/functional.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/sort.h>
#include <thrust/unique.h>

namespace vorx::device {

inline void sortKeys(unsigned long long* keys, int count) {
  if (count > 1) thrust::sort(thrust::device, keys, keys + count);
}

inline void sortByKey(unsigned int* keys, int* values, int count) {
  if (count > 1) thrust::sort_by_key(thrust::device, keys, keys + count, values);
}

inline void sortByKey(unsigned long long* keys, int* values, int count) {
  if (count > 1) thrust::sort_by_key(thrust::device, keys, keys + count, values);
}

inline int uniqueSortedKeys(unsigned long long* keys, int count) {
  if (count <= 1) return count < 0 ? 0 : count;
  return static_cast<int>(thrust::unique(thrust::device, keys, keys + count) - keys);
}

struct IsNonzero {
  __host__ __device__ bool operator()(int flag) const { return flag != 0; }
};

inline int selectFlagged(const int* flags, int count, unsigned long long* out) {
  if (count <= 0) return 0;
  const thrust::counting_iterator<unsigned long long> first(0);
  return static_cast<int>(thrust::copy_if(thrust::device, first, first + count, flags, out, IsNonzero()) - out);
}

}  // namespace vorx::device
