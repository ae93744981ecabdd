#pragma once
// A lock word in device memory, 0 free and 1 held, taken with a
// compare-and-swap and released with a release store (on the GPU a fence
// and an exchange).
//
// The whole critical section runs inside the iteration of the retry loop in
// which the swap succeeded. On SIMT hardware without independent thread
// scheduling the lanes of a warp that lost the swap keep looping while the
// winner finishes and releases; a lock held across a divergent wait would
// deadlock the warp instead. The wait is bounded by the holder's critical
// section, which takes no other lock.

#include <type_traits>

#include "vorx_device/device.cuh"

namespace vorx::cuda {

/// Runs body() while holding *lock and returns its result.
template <typename Body>
__device__ __forceinline__ auto withSpinLock(int* lock, Body&& body) -> decltype(body()) {
  for (;;) {
    if (atomicCAS(lock, 0, 1) == 0) {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        device::storeRelease(lock, 0);
        return;
      } else {
        const auto result = body();
        device::storeRelease(lock, 0);
        return result;
      }
    }
  }
}

}  // namespace vorx::cuda
