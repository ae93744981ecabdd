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

/// Takes a lock word from 0 to 1; true when this thread got it. The fence
/// keeps this thread's reads of the guarded data after the swap.
__device__ __forceinline__ bool tryLock(int* word) {
  if (atomicCAS(word, 0, 1) != 0) return false;
  __threadfence();
  return true;
}

/// Releases a lock word after a fence, so that every earlier write of this
/// thread is visible to the next holder.
__device__ __forceinline__ void unlock(int* word) {
  __threadfence();
  atomicExch(word, 0);
}

/// Reads a word that other threads of the launch may be setting with
/// atomics, without ordering anything else (a bit-map check before an atomicOr).
__device__ __forceinline__ unsigned int loadRelaxed(const unsigned int* word) {
  return *static_cast<const volatile unsigned int*>(word);
}

/// Reads and writes of words that other threads of the launch may write at
/// the same time, any one of them winning; an int2 moves as one 64-bit word.
__device__ __forceinline__ int loadRelaxed(const int* word) { return *static_cast<const volatile int*>(word); }
__device__ __forceinline__ void storeRelaxed(int* word, int value) { *static_cast<volatile int*>(word) = value; }
__device__ __forceinline__ int2 loadRelaxed(const int2* word) {
  const unsigned long long bits = *reinterpret_cast<const volatile unsigned long long*>(word);
  return make_int2(static_cast<int>(bits & 0xffffffffull), static_cast<int>(bits >> 32));
}
__device__ __forceinline__ void storeRelaxed(int2* word, int2 value) {
  *reinterpret_cast<volatile unsigned long long*>(word) =
      (static_cast<unsigned long long>(static_cast<unsigned int>(value.y)) << 32) | static_cast<unsigned int>(value.x);
}

/// One phase of a cooperative kernel: this thread's part, then the barrier.
/// Every thread of the block must reach it.
template <typename Body>
__device__ __forceinline__ void forEachThreadOfBlock(const Body& body) {
  body(threadIdx.x);
  __syncthreads();
}

}  // namespace vorx::device
