#pragma once
// The CPU device's lane compares (vorx_device/lane_compare.hpp), as the
// compiler's generic vectors of four: SSE registers on x86-64, NEON on Arm.
// (Vectors of eight would change the calling convention of every function
// that passes them where AVX is off, which the compiler warns of.)

#include <cstring>

#include "vorx_device/cpu/qualifiers.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vorx::device {

inline constexpr int kCompareLanes = 8;

namespace cpu {
typedef float FloatQuad __attribute__((vector_size(16)));
typedef int IntQuad __attribute__((vector_size(16)));

__forceinline__ FloatQuad loadQuad(const float* values) {
  FloatQuad quad;
  std::memcpy(&quad, values, sizeof quad);  // unaligned
  return quad;
}

__forceinline__ unsigned int bitsOfQuad(IntQuad mask) {
#if defined(__SSE__)
  __m128 signs;
  std::memcpy(&signs, &mask, sizeof signs);
  return static_cast<unsigned int>(_mm_movemask_ps(signs));
#else
  return static_cast<unsigned int>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
}
}  // namespace cpu

/// Each lane all ones (true) or all zeros, as vector compares give them.
struct CompareLanes {
  cpu::IntQuad low, high;
};

__forceinline__ CompareLanes lanesAtMost(const float* values, float bound) {
  return CompareLanes{cpu::loadQuad(values) <= bound, cpu::loadQuad(values + 4) <= bound};
}

__forceinline__ CompareLanes lanesAtLeast(const float* values, float bound) {
  return CompareLanes{cpu::loadQuad(values) >= bound, cpu::loadQuad(values + 4) >= bound};
}

__forceinline__ CompareLanes operator&(CompareLanes a, CompareLanes b) {
  return CompareLanes{a.low & b.low, a.high & b.high};
}

__forceinline__ unsigned int bitsOf(CompareLanes lanes) {
  return cpu::bitsOfQuad(lanes.low) | cpu::bitsOfQuad(lanes.high) << 4;
}

}  // namespace vorx::device
