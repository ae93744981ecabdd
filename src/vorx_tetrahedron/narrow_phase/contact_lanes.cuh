#pragma once
// The minimum translation of a batch of pairs, for the host, as lanes of
// eight pairs that the compiler turns into vector instructions. Every pair
// asked about collides, so every lane offers all 44 axes: the same work in
// every lane, without a branch that depends on the data. Each lane computes
// what leastTranslationOrdered computes for its pair, with the same
// operations in the same order, and keeps the same axis: its answer is the
// same bit for bit (tests/narrow_phase/contact_test.cpp holds it to the
// one-pair function); a pair outside the working scale goes to that
// function as it is.

#include <math.h>

#include "vorx_device/shortcuts.hpp"
#include "vorx_device/vector_width.hpp"
#include "vorx_tetrahedron/narrow_phase/contact_core.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"

namespace vorx::narrow_phase {

/// ShortestPush with the square of its push kept beside it.
struct ShortestPushByChoice {
  float push = 0.0f;
  float pushSq = 0.0f;  // push * push, as offerAxis computes it for the comparison
  float lengthSq = 0.0f;
  float3 axis = make_float3(0.0f, 0.0f, 0.0f);
  bool found = false;
};

/// offerAxis with its early returns turned into choices: the same
/// comparisons of the same products, and the same axis kept. The kept push's
/// square is carried rather than computed again from a chosen value, which
/// the compiler would compute in a branch of its own, and a branch keeps the
/// lanes from becoming vector instructions.
__host__ __device__ __forceinline__ void offerAxisByChoice(const float3& axis, float minLengthSq, float loA,
                                                           float hiA, float loB, float hiB,
                                                           ShortestPushByChoice& best) {
  const float lengthSq = dot(axis, axis);
  const float pushAlong = hiA - loB;
  const float pushAgainst = hiB - loA;
  const bool along = pushAlong <= pushAgainst;
  const float push = maxf(along ? pushAlong : pushAgainst, 0.0f);
  const float pushSq = push * push;
  const bool take = (lengthSq > minLengthSq) & (!best.found | (pushSq * best.lengthSq < best.pushSq * lengthSq));
  best.push = take ? push : best.push;
  best.pushSq = take ? pushSq : best.pushSq;
  best.lengthSq = take ? lengthSq : best.lengthSq;
  best.axis.x = take ? (along ? axis.x : -axis.x) : best.axis.x;
  best.axis.y = take ? (along ? axis.y : -axis.y) : best.axis.y;
  best.axis.z = take ? (along ? axis.z : -axis.z) : best.axis.z;
  best.found = best.found | take;
}

/// Every offer of leastTranslationOrdered, in its order, for one pair.
__host__ __device__ __forceinline__ ShortestPushByChoice shortestPushByChoice(const TetVertices& A,
                                                                              const TetVertices& B,
                                                                              float minLengthSq) {
  ShortestPushByChoice best;
  forEachContactAxis(A, B, [&](const float3& axis, float loA, float hiA, float loB, float hiB) VORX_INLINE_LAMBDA {
    offerAxisByChoice(axis, minLengthSq, loA, hiA, loB, hiB, best);
  });
  return best;
}

inline constexpr int kContactBatch = kSatLanes;

/// The lanes proper (leastTranslationBatch).
__host__ __device__ __forceinline__ void leastTranslationInLanes(const TetVertices* const* a,
                                                                 const TetVertices* const* b, int count,
                                                                 LeastTranslation* out) {
  int index[kSatLanes];
  for (int l = 0; l < kSatLanes; ++l) index[l] = l;
  SatLanes L;
  bool inLanes[kSatLanes];
  loadLanes(a, b, index, count, L, inLanes);
  float push[kSatLanes], lengthSq[kSatLanes], ax[kSatLanes], ay[kSatLanes], az[kSatLanes];
  int found[kSatLanes];
  // One pair per iteration, in registers: the loop's iterations become the
  // vector's lanes.
  for (int l = 0; l < kSatLanes; ++l) {
    TetVertices A, B;
    for (int k = 0; k < 4; ++k) {
      A.v[k] = make_float3(L.ax[k][l], L.ay[k][l], L.az[k][l]);
      B.v[k] = make_float3(L.bx[k][l], L.by[k][l], L.bz[k][l]);
    }
    const float size = kDirectionlessAxis * L.span[l] * L.span[l];
    const ShortestPushByChoice best = shortestPushByChoice(A, B, size * size);
    push[l] = best.push, lengthSq[l] = best.lengthSq, found[l] = best.found;
    ax[l] = best.axis.x, ay[l] = best.axis.y, az[l] = best.axis.z;
  }
  for (int l = 0; l < count; ++l) {
    if (!inLanes[l]) {
      out[l] = leastTranslationOrdered(*a[l], *b[l]);
    } else if (found[l] == 0) {
      out[l] = LeastTranslation{make_float3(0.0f, 0.0f, 0.0f), 0.0f};
    } else {
      const float inverseLength = 1.0f / sqrtf(lengthSq[l]);
      out[l] = LeastTranslation{make_float3(ax[l] * inverseLength, ay[l] * inverseLength, az[l] * inverseLength),
                                push[l] * inverseLength};
    }
  }
}

/// out[k] = leastTranslationOrdered(*a[k], *b[k]) for k < count <= kContactBatch.
__host__ __device__ inline void leastTranslationBatch(const TetVertices* const* a, const TetVertices* const* b,
                                                      int count, LeastTranslation* out) {
  if constexpr (device::kArraysOfLanesPayOff) {
    device::withWidestVectors([&]() VORX_INLINE_LAMBDA { leastTranslationInLanes(a, b, count, out); });
  } else {
    for (int l = 0; l < count; ++l) out[l] = leastTranslationOrdered(*a[l], *b[l]);
  }
}

}  // namespace vorx::narrow_phase
