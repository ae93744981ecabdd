#pragma once
// The CPU device's withWidestVectors (vorx_device/vector_width.hpp).

namespace vorx::device {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
namespace cpu {
// f's body, and everything it inlines, compiled for AVX2. f must inline what
// it computes (VORX_INLINE_LAMBDA, __forceinline__): a call it keeps runs
// the portable copy of its callee, with the same answers, only narrower.
template <typename F>
__attribute__((target("avx2"), noinline)) void runWithAvx2(F& f) {
  f();
}
}  // namespace cpu

template <typename F>
inline void withWidestVectors(F&& f) {
  if (__builtin_cpu_supports("avx2")) {
    cpu::runWithAvx2(f);
  } else {
    f();
  }
}
#else
template <typename F>
inline void withWidestVectors(F&& f) {
  f();
}
#endif

}  // namespace vorx::device
