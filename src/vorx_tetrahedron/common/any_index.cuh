#pragma once
// anyIndex<N>(f): f(I) for I = 0, 1, ..., N - 1 in turn, each I a
// compile-time constant (std::integral_constant), stopping at the first that
// returns true; forEachIndex<N>(f) the same without stopping.
//
// The loops over a tetrahedron's vertices, faces and edges are written with
// them: nvcc, compiling relocatable device code, leaves a loop with an early
// exit rolled even under #pragma unroll, and the per-thread arrays it indexes
// then live in local memory instead of registers.

#include <type_traits>
#include <utility>

#include "vorx_device/runtime.hpp"

namespace vorx {

namespace detail {

template <typename F, int... I>
__host__ __device__ __forceinline__ bool anyIndex(F& f, std::integer_sequence<int, I...>) {
  return (f(std::integral_constant<int, I>{}) || ...);
}

template <typename F, int... I>
__host__ __device__ __forceinline__ void forEachIndex(F& f, std::integer_sequence<int, I...>) {
  (f(std::integral_constant<int, I>{}), ...);
}

}  // namespace detail

template <int N, typename F>
__host__ __device__ __forceinline__ bool anyIndex(F&& f) {
  return detail::anyIndex(f, std::make_integer_sequence<int, N>{});
}

template <int N, typename F>
__host__ __device__ __forceinline__ void forEachIndex(F&& f) {
  detail::forEachIndex(f, std::make_integer_sequence<int, N>{});
}

}  // namespace vorx
