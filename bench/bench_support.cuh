#pragma once
// Helpers shared by the benchmarks.

#include <cstddef>

#include "vorx_device/device.cuh"

namespace vorx::bench {

/// Keeps `value` alive without costing more than a register move, so that
/// the device kernel and its plain-loop counterpart do the same work.
template <typename T>
__host__ __device__ __forceinline__ void keep(const T& value) {
#if defined(__CUDA_ARCH__)
  (void)value;
#else
  asm volatile("" : : "r,m"(value) : "memory");
#endif
}

}  // namespace vorx::bench
