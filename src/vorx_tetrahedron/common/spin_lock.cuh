#pragma once
// A lock word in device memory, 0 free and 1 held, taken and released by
// the device's tryLock and unlock, which carry the memory ordering.
//
// The critical section is written inside the iteration of the retry loop in
// which the swap succeeded, but that shape does not survive compilation:
// nvcc 13 turns the loop into a tight compare-and-swap loop and places the
// critical section after it. On SIMT hardware without independent thread
// scheduling (before Volta, sm_70) the lane that won would then wait at the
// loop's exit for the lanes of its own warp, which spin on the lock it holds,
// forever. The lock is safe because every GPU this build supports schedules
// diverged threads independently: CUDA 13 targets sm_75 and newer, and the
// build's architectures (cmake/QuorvelBackend.cmake) are all among them. The
// wait is bounded by the holder's critical section, which takes no other
// lock. The sorted cell table (grid/device/sorted_cells.cuh) needs no lock.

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
