#pragma once
// The global index of a kernel thread in 64 bits, and a grid-stride loop for
// launches whose work count exceeds what one grid of 32-bit indices holds.

#include <cstdint>

#include "vorx_device/device.cuh"

namespace vorx::cuda {

__device__ __forceinline__ std::uint64_t globalThreadIndex() {
  return static_cast<std::uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
}

__device__ __forceinline__ std::uint64_t gridThreadCount() {
  return static_cast<std::uint64_t>(gridDim.x) * blockDim.x;
}

/// Runs body(i) for every i < count that falls to this thread.
template <typename Body>
__device__ __forceinline__ void forEachGridStride(std::uint64_t count, Body&& body) {
  for (std::uint64_t i = globalThreadIndex(); i < count; i += gridThreadCount()) body(i);
}

}  // namespace vorx::cuda
