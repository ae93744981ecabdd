#pragma once
// The device's sorts on an NVIDIA GPU: Thrust over raw device pointers.

#include <thrust/execution_policy.h>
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

}  // namespace vorx::device
