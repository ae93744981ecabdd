#pragma once
// Kernel launches on an NVIDIA GPU: the same helpers as the CPU device, spelt
// as the CUDA language has them.

#include <cuda_runtime.h>

#define VORX_BLOCK_SHARED __shared__

namespace vorx::device {

/// Kernel<<<grid, block>>>(args...) in the default stream. A grid without
/// blocks has no work and is not launched.
template <auto Kernel, typename... Args>
inline void launch(dim3 grid, dim3 block, const Args&... args) {
  if (grid.x == 0 || grid.y == 0 || grid.z == 0) return;
  Kernel<<<grid, block>>>(args...);
}

/// A kernel written in phases of forEachThreadOfBlock is an ordinary kernel here.
template <auto Kernel, typename... Args>
inline void launchCooperative(dim3 grid, dim3 block, const Args&... args) {
  launch<Kernel>(grid, block, args...);
}

/// Stores `value` so that every earlier write of this thread is visible to
/// whoever sees it: the release that ends a critical section.
__device__ __forceinline__ void storeRelease(int* address, int value) {
  __threadfence();
  atomicExch(address, value);
}

/// One phase of a cooperative kernel: this thread's part, then the barrier.
/// Every thread of the block must reach it.
template <typename Body>
__device__ __forceinline__ void forEachThreadOfBlock(const Body& body) {
  body(threadIdx.x);
  __syncthreads();
}

}  // namespace vorx::device
