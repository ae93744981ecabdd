#pragma once
// Eight floats compared with one bound at once, the answers as bits:
//   vorx::device::kCompareLanes                    8
//   vorx::device::lanesAtMost(values, bound)       lane k: values[k] <= bound
//   vorx::device::lanesAtLeast(values, bound)      lane k: values[k] >= bound
//   lanes & lanes, and bitsOf(lanes)               bit k of the result: lane k
// A run of values in an array (a column of boxes, say) is tested against one
// bound a few instructions per eight values, with no branch per value.
//
// On the host the lanes are vector registers: a compiler left to vectorize
// such a loop gives up inside a large kernel, and tests one value at a time
// with a branch each. On a GPU every thread is already a lane, and the
// lanes are bits computed one value at a time.

#include "vorx_device/runtime.hpp"  // __host__, __device__, __forceinline__ on either backend
#include "vorx_device/unroll.hpp"

#if defined(VORX_DEVICE_CUDA)
namespace vorx::device {

inline constexpr int kCompareLanes = 8;

struct CompareLanes {
  unsigned int bits;
};

__host__ __device__ __forceinline__ CompareLanes lanesAtMost(const float* values, float bound) {
  unsigned int bits = 0;
  VORX_UNROLL
  for (int k = 0; k < kCompareLanes; ++k) bits |= static_cast<unsigned int>(values[k] <= bound) << k;
  return CompareLanes{bits};
}

__host__ __device__ __forceinline__ CompareLanes lanesAtLeast(const float* values, float bound) {
  unsigned int bits = 0;
  VORX_UNROLL
  for (int k = 0; k < kCompareLanes; ++k) bits |= static_cast<unsigned int>(values[k] >= bound) << k;
  return CompareLanes{bits};
}

__host__ __device__ __forceinline__ CompareLanes operator&(CompareLanes a, CompareLanes b) {
  return CompareLanes{a.bits & b.bits};
}

__host__ __device__ __forceinline__ unsigned int bitsOf(CompareLanes lanes) { return lanes.bits; }

}  // namespace vorx::device
#else
#include "vorx_device/cpu/lane_compare.hpp"
#endif
