#pragma once
// Device memory in use, on either backend: the CPU device counts its
// allocations exactly; on a GPU the driver's free-memory figure moves in
// pages, so comparisons there allow kDeviceMemorySlack.

#include <cstddef>

#include "vorx_device/runtime.hpp"

namespace vorx::testing {

#if defined(VORX_DEVICE_CUDA)
inline constexpr std::size_t kDeviceMemorySlack = std::size_t{4} << 20;
inline std::size_t deviceMemoryInUse() {
  std::size_t free = 0;
  std::size_t total = 0;
  cudaMemGetInfo(&free, &total);
  return total - free;
}
#else
inline constexpr std::size_t kDeviceMemorySlack = 0;
inline std::size_t deviceMemoryInUse() { return device::cpu::memoryInUse(); }
#endif

}  // namespace vorx::testing
