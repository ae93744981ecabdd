#pragma once
// GJK's simplex steps under their own names, on a simplex of `size` points,
// newest first. Each moves the simplex to its feature closest to the origin
// and sets the next search direction; only a tetrahedron can enclose the
// origin (boundary included). They take the steps checkCollisionGJK takes
// (gjk_core.cuh), without its degeneracy bookkeeping: a direction that
// degenerates to zero is left to the caller. Inline, so that kernels of any
// translation unit call them without linking device code across libraries.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/narrow_phase/gjk_core.cuh"

namespace vorx::near_phase_cuda {

namespace detail {

/// Runs one simplex step of the core on the caller's arrays. The span only
/// sizes the degeneracy flag, which these steps do not report.
template <typename Step>
__device__ __forceinline__ bool simplexStep(float3 (&simplex)[4], float3& direction, int& size, Step step) {
  narrow_phase::Simplex s{};
  for (int i = 0; i < 4; ++i) s.points[i] = simplex[i];
  s.size = size;
  s.direction = direction;
  s.degenerateRatioSq = narrow_phase::kDegenerateRatio * narrow_phase::kDegenerateRatio;
  const bool enclosed = step(s);
  for (int i = 0; i < 4; ++i) simplex[i] = s.points[i];
  size = s.size;
  direction = s.direction;
  return enclosed;
}

struct NextStep {
  __device__ bool operator()(narrow_phase::Simplex& s) const { return narrow_phase::nextSimplex(s, 0.0f); }
};
struct LineStep {
  __device__ bool operator()(narrow_phase::Simplex& s) const {
    narrow_phase::line(s, 0.0f);
    return false;
  }
};
struct TriangleStep {
  __device__ bool operator()(narrow_phase::Simplex& s) const {
    narrow_phase::triangle(s, 0.0f);
    return false;
  }
};
struct TetrahedronStep {
  __device__ bool operator()(narrow_phase::Simplex& s) const { return narrow_phase::tetrahedron(s, 0.0f); }
};

}  // namespace detail

/// Line, Triangle or Tetrahedron by the size (2, 3, 4); other sizes change nothing.
__device__ __forceinline__ bool nextSimplex(float3 (&simplex)[4], float3& direction, int& size) {
  return detail::simplexStep(simplex, direction, size, detail::NextStep{});
}

__device__ __forceinline__ bool Line(float3 (&simplex)[4], float3& direction, int& size) {
  return detail::simplexStep(simplex, direction, size, detail::LineStep{});
}

__device__ __forceinline__ bool Triangle(float3 (&simplex)[4], float3& direction, int& size) {
  return detail::simplexStep(simplex, direction, size, detail::TriangleStep{});
}

__device__ __forceinline__ bool Tetrahedron(float3 (&simplex)[4], float3& direction, int& size) {
  return detail::simplexStep(simplex, direction, size, detail::TetrahedronStep{});
}

}  // namespace vorx::near_phase_cuda
