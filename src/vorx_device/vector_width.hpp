#pragma once
// withWidestVectors(f): runs f compiled for the widest vector instructions
// the processor it runs on has.
//
// The host's lanes (arrays of per-lane values, shortcuts.hpp) are eight
// floats wide, one AVX register, but a portable build targets the x86-64
// baseline, whose SSE registers hold four. The CPU device therefore
// compiles f a second time for AVX2 and picks that copy where the
// processor has it. Both copies compute every value with the same IEEE
// operations, so that the answers are the same bit for bit: AVX2 does not
// bring fused multiply-add (a separate feature, left out), and the
// compiler neither reorders nor contracts float arithmetic without being
// told to. On a GPU every thread is already a lane, and f just runs.

#include "vorx_device/runtime.hpp"  // __host__, __device__, __forceinline__ on either backend

#if defined(VORX_DEVICE_CUDA)
namespace vorx::device {
template <typename F>
__host__ __device__ __forceinline__ void withWidestVectors(F&& f) {
  f();
}
}  // namespace vorx::device
#else
#include "vorx_device/cpu/vector_width.hpp"
#endif
