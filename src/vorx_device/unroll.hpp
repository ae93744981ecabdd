#pragma once
// VORX_UNROLL before a loop of constant trip count asks the compiler to
// unroll it fully. Device code relies on it to keep small per-thread arrays
// in registers: an array indexed only by constants needs no local memory.

// nvcc takes CUDA's spelling in its device pass (__CUDA_ARCH__) and neither
// spelling in its host pass, whose code the GPU backend never runs hot.
#if defined(__CUDA_ARCH__) || defined(__clang__)
#define VORX_UNROLL _Pragma("unroll")
#elif defined(__CUDACC__)
#define VORX_UNROLL
#elif defined(__GNUC__)
#define VORX_UNROLL _Pragma("GCC unroll 64")
#else
#define VORX_UNROLL
#endif

// VORX_INLINE_LAMBDA after a lambda's parameters asks the host compiler to
// inline the lambda where it is called: GCC keeps the small lambdas that
// unrolled loops call (vorx_tetrahedron/common/any_index.cuh) as calls,
// dozens per pair test. nvcc inlines device lambdas by itself.
#if !defined(__CUDACC__) && defined(__GNUC__)
#define VORX_INLINE_LAMBDA __attribute__((always_inline))
#else
#define VORX_INLINE_LAMBDA
#endif
