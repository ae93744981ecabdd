#pragma once
// What every exact pair test does before it classifies anything: put each
// tetrahedron's vertices into one canonical order and measure the pair.
//
// Canonical order: vertices sorted lexicographically by (x, y, z), then the
// middle two swapped where needed so that the tetrahedron is positively
// oriented, (V1 - V0) . ((V2 - V0) x (V3 - V0)) >= 0. Any vertex order of the
// same four points thus reaches the same arithmetic, so a test's answer does
// not depend on the order or orientation a mesh file happens to use, nor on a
// deformation that inverts a tetrahedron.
//
// Working scale: the tests multiply up to four coordinates, so a pair far
// below or above unit size would round to subnormals or overflow. Where its
// size lies outside [2^-20, 2^20] a test works on a copy scaled by a power of
// two to size [1, 2): that rounds nothing, so the answer is the one the pair
// gets at unit size, whatever the units of the mesh.
//
// The tests hold a tetrahedron by value (TetVertices) and index its vertices
// only with constants, in loops that unroll fully: on a GPU the eight
// vertices of a pair then live in registers, where an array reached through
// pointers would sit in the thread's local memory, off the chip.

#include <math.h>

#include "vorx_tetrahedron/common/vec3.cuh"

namespace vorx::narrow_phase {

/// The four vertices of one tetrahedron.
struct TetVertices {
  float3 v[4];
};

/// A tetrahedron given as four vertex pointers (the OverlapTestFn shape).
__host__ __device__ __forceinline__ TetVertices tetFromPointers(const float3* const* V) {
  return TetVertices{{*V[0], *V[1], *V[2], *V[3]}};
}

__host__ __device__ __forceinline__ bool lexicographicLess(const float3& a, const float3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

__host__ __device__ __forceinline__ void orderPair(float3& first, float3& second) {
  if (lexicographicLess(second, first)) {
    const float3 swap = first;
    first = second;
    second = swap;
  }
}

inline constexpr float kSmallestWorkingSpan = 9.5367432e-07f;  // 2^-20
inline constexpr float kLargestWorkingSpan = 1048576.0f;        // 2^20

/// The power of two that brings `size` to [1, 2), or 0 where it is within
/// the working range already, or is 0 or not finite (nothing to scale).
__host__ __device__ __forceinline__ int workingScaleShift(float size) {
  if (size >= kSmallestWorkingSpan && size <= kLargestWorkingSpan) return 0;
  if (!(size > 0.0f && size <= 3.4028235e+38f)) return 0;
  int exponent = 0;
  frexpf(size, &exponent);  // size = m * 2^exponent, m in [0.5, 1)
  return 1 - exponent;
}

__host__ __device__ __forceinline__ float3 scaledByPowerOfTwo(const float3& v, int shift) {
  return make_float3(ldexpf(v.x, shift), ldexpf(v.y, shift), ldexpf(v.z, shift));
}

__host__ __device__ __forceinline__ void scaleByPowerOfTwo(TetVertices& t, int shift) {
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) t.v[k] = scaledByPowerOfTwo(t.v[k], shift);
}

/// The sign of the signed volume of (V0, V1, V2, V3): positive, negative or
/// zero (its magnitude is that of the tetrahedron at working scale).
__host__ __device__ __forceinline__ float orientation(const TetVertices& V) {
  float3 e1 = sub(V.v[1], V.v[0]);
  float3 e2 = sub(V.v[2], V.v[0]);
  float3 e3 = sub(V.v[3], V.v[0]);
  float size = maxf(maxAbsComponent(e1), maxf(maxAbsComponent(e2), maxAbsComponent(e3)));
  if (size > 3.4028235e+38f) {
    // A tetrahedron wider than the largest float: its edges from halved
    // vertices are finite, and halving changes no sign.
    e1 = sub(scaledByPowerOfTwo(V.v[1], -1), scaledByPowerOfTwo(V.v[0], -1));
    e2 = sub(scaledByPowerOfTwo(V.v[2], -1), scaledByPowerOfTwo(V.v[0], -1));
    e3 = sub(scaledByPowerOfTwo(V.v[3], -1), scaledByPowerOfTwo(V.v[0], -1));
    size = maxf(maxAbsComponent(e1), maxf(maxAbsComponent(e2), maxAbsComponent(e3)));
  }
  const int shift = workingScaleShift(size);
  if (shift != 0) {
    e1 = scaledByPowerOfTwo(e1, shift);
    e2 = scaledByPowerOfTwo(e2, shift);
    e3 = scaledByPowerOfTwo(e3, shift);
  }
  return dot(e1, cross(e2, e3));
}

/// V in canonical order, positively oriented (negatively when `positive` is
/// false).
__host__ __device__ __forceinline__ TetVertices canonicalOrder(TetVertices V, bool positive = true) {
  // A sorting network for four elements.
  orderPair(V.v[0], V.v[1]);
  orderPair(V.v[2], V.v[3]);
  orderPair(V.v[0], V.v[2]);
  orderPair(V.v[1], V.v[3]);
  orderPair(V.v[1], V.v[2]);
  const float volume = orientation(V);
  if (positive ? volume < 0.0f : volume > 0.0f) {
    const float3 swap = V.v[1];
    V.v[1] = V.v[2];
    V.v[2] = swap;
  }
  return V;
}

/// Corners of the box around both tetrahedra.
__host__ __device__ __forceinline__ void pairBounds(const TetVertices& A, const TetVertices& B, float3& lo,
                                                    float3& hi) {
  lo = A.v[0];
  hi = A.v[0];
  VORX_UNROLL
  for (int i = 0; i < 8; ++i) {
    const float3& v = i < 4 ? A.v[i] : B.v[i - 4];
    lo = make_float3(minf(lo.x, v.x), minf(lo.y, v.y), minf(lo.z, v.z));
    hi = make_float3(maxf(hi.x, v.x), maxf(hi.y, v.y), maxf(hi.z, v.z));
  }
}

/// Largest side of the box around both tetrahedra: the length every
/// tolerance of a pair test is measured against.
__host__ __device__ __forceinline__ float pairSpan(const TetVertices& A, const TetVertices& B) {
  float3 lo, hi;
  pairBounds(A, B, lo, hi);
  return maxf(hi.x - lo.x, maxf(hi.y - lo.y, hi.z - lo.z));
}

/// Half the largest side of the box around both tetrahedra, computed from
/// halved coordinates: finite for any finite coordinates, where the side
/// itself overflows once the pair spans more than the largest float.
__host__ __device__ __forceinline__ float halfPairSpan(const TetVertices& A, const TetVertices& B) {
  float3 lo, hi;
  pairBounds(A, B, lo, hi);
  return maxf(0.5f * hi.x - 0.5f * lo.x, maxf(0.5f * hi.y - 0.5f * lo.y, 0.5f * hi.z - 0.5f * lo.z));
}

/// A pair as the tests see it: the caller's vertices, scaled by a power of
/// two where the pair is too small or too large for float products of its
/// coordinates, and the span its tolerances are measured against.
struct PairAtWorkingScale {
  TetVertices a;
  TetVertices b;
  float span;
};

/// The pair (A, B) of span `span` at working scale, in the same vertex order.
/// A pair of finite coordinates that spans more than the largest float
/// (span infinite) is scaled by its half span, so that it is tested at unit
/// size like any other rather than on overflowing products.
__host__ __device__ __forceinline__ PairAtWorkingScale atWorkingScale(const TetVertices& A, const TetVertices& B,
                                                                      float span) {
  PairAtWorkingScale pair{A, B, span};
  int shift = workingScaleShift(span);
  if (span > kLargestWorkingSpan && !(span <= 3.4028235e+38f)) {
    const float half = halfPairSpan(A, B);
    if (half <= 3.4028235e+38f) {  // not NaN: the coordinates are finite
      shift = workingScaleShift(half) - 1;
      pair.span = 2.0f * ldexpf(half, shift);
    }
  } else if (shift != 0) {
    pair.span = ldexpf(span, shift);
  }
  if (shift != 0) {
    scaleByPowerOfTwo(pair.a, shift);
    scaleByPowerOfTwo(pair.b, shift);
  }
  return pair;
}

/// Both tetrahedra in canonical order, then at working scale: what every
/// exact pair test starts from.
__host__ __device__ __forceinline__ PairAtWorkingScale canonicalAtWorkingScale(const TetVertices& A,
                                                                               const TetVertices& B) {
  const TetVertices orderedA = canonicalOrder(A);
  const TetVertices orderedB = canonicalOrder(B);
  return atWorkingScale(orderedA, orderedB, pairSpan(orderedA, orderedB));
}

}  // namespace vorx::narrow_phase
