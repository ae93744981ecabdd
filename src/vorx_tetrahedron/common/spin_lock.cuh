#pragma once
// A lock word in device memory, 0 free and 1 held, taken and released by
// the device's tryLock and unlock, which carry the memory ordering.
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
    if (device::tryLock(lock)) {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        device::unlock(lock);
        return;
      } else {
        const auto result = body();
        device::unlock(lock);
        return result;
      }
    }
  }
}

}  // namespace vorx::cuda
