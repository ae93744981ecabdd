#pragma once
// Device memory that reads as zero from the start. On the GPU it is an
// allocation and a clear; the CPU device maps large allocations from the
// system's zero pages, which cost nothing until a kernel touches them.
// Host code; part of the device interface beside runtime.hpp.

#include <cstddef>

#include "vorx_device/runtime.hpp"

namespace vorx::device {

#if defined(VORX_DEVICE_CUDA)
inline cudaError_t mallocZeroed(void** devPtr, std::size_t size) {
  const cudaError_t result = cudaMalloc(devPtr, size);
  if (result != cudaSuccess) return result;
  return cudaMemset(*devPtr, 0, size);
}
#else
cudaError_t mallocZeroed(void** devPtr, std::size_t size);
#endif

}  // namespace vorx::device
