#pragma once
// The minimum translation and the intersection volume of a batch of pairs,
// for the host, as lanes of eight pairs that the compiler turns into vector
// instructions. Every pair
// asked about collides, so every lane offers all 44 axes: the same work in
// every lane, without a branch that depends on the data. Each lane computes
// what leastTranslationOrdered computes for its pair, with the same
// operations in the same order, and keeps the same axis: its answer is the
// same bit for bit (tests/scene/contact_test.cpp holds it to the one-pair
// function); a pair outside the working scale goes to that function as it
// is. The volume's clipping branches on every piece, so only its start runs
// in lanes: each tetrahedron's four face planes against the other's
// vertices, a third of a volume's cost one pair at a time.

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

/// Loads the batch's pairs 0..count, one to a lane (loadLanes).
__host__ __device__ __forceinline__ void loadBatchLanes(const TetVertices* const* a, const TetVertices* const* b,
                                                        int count, SatLanes& L, bool (&inLanes)[kSatLanes]) {
  int index[kSatLanes];
  for (int l = 0; l < kSatLanes; ++l) index[l] = l;
  loadLanes(a, b, index, count, L, inLanes);
}

/// The lanes proper (leastTranslationBatch).
__host__ __device__ __forceinline__ void leastTranslationInLanes(const TetVertices* const* a,
                                                                 const TetVertices* const* b, int count,
                                                                 LeastTranslation* out) {
  SatLanes L;
  bool inLanes[kSatLanes];
  loadBatchLanes(a, b, count, L, inLanes);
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

/// Each tetrahedron's face planes against the other's vertices, per lane.
struct PlaneSidesLanes {
  float nx[4][kSatLanes], ny[4][kSatLanes], nz[4][kSatLanes];
  float bx[4][kSatLanes], by[4][kSatLanes], bz[4][kSatLanes];
  int inside[4][kSatLanes], outside[4][kSatLanes];

  __host__ __device__ __forceinline__ void store(int face, int l, const PlaneSides& p) {
    nx[face][l] = p.normal.x, ny[face][l] = p.normal.y, nz[face][l] = p.normal.z;
    bx[face][l] = p.base.x, by[face][l] = p.base.y, bz[face][l] = p.base.z;
    inside[face][l] = p.inside, outside[face][l] = p.outside;
  }

  __host__ __device__ __forceinline__ PlaneSides load(int face, int l) const {
    return PlaneSides{make_float3(nx[face][l], ny[face][l], nz[face][l]),
                      make_float3(bx[face][l], by[face][l], bz[face][l]), inside[face][l] != 0,
                      outside[face][l] != 0};
  }
};

/// Lane l's pair in its volume frame: a pair in the lanes needs no scaling.
__host__ __device__ __forceinline__ VolumeFrame laneVolumeFrame(const SatLanes& L, int l) {
  VolumeFrame frame;
  frame.origin = make_float3(L.ax[0][l], L.ay[0][l], L.az[0][l]);
  frame.shift = 0;
  for (int k = 0; k < 4; ++k) {
    frame.a.v[k] = sub(make_float3(L.ax[k][l], L.ay[k][l], L.az[k][l]), frame.origin);
    frame.b.v[k] = sub(make_float3(L.bx[k][l], L.by[k][l], L.bz[k][l]), frame.origin);
  }
  return frame;
}

/// The lanes proper (intersectionVolumeBatch).
__host__ __device__ __forceinline__ void intersectionVolumeInLanes(const TetVertices* const* a,
                                                                   const TetVertices* const* b, int count,
                                                                   IntersectionVolume* out) {
  SatLanes L;
  bool inLanes[kSatLanes];
  loadBatchLanes(a, b, count, L, inLanes);
  PlaneSidesLanes ofA, ofB;
  for (int l = 0; l < kSatLanes; ++l) {
    const VolumeFrame frame = laneVolumeFrame(L, l);
    forEachIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
      constexpr int kFace = decltype(face)::value;
      ofA.store(kFace, l, planeSides<kFace>(frame.a, frame.b));
      ofB.store(kFace, l, planeSides<kFace>(frame.b, frame.a));
    });
  }
  for (int l = 0; l < count; ++l) {
    if (!inLanes[l]) {
      out[l] = intersectionVolumeOrdered(*a[l], *b[l]);
      continue;
    }
    const VolumeFrame frame = laneVolumeFrame(L, l);
    if (eitherCollapsed(frame)) {
      out[l] = noVolume(*a[l], *b[l]);
      continue;
    }
    CuttingPlanes planesOfA, planesOfB;
    for (int face = 0; face < 4; ++face) {
      addPlane(ofA.load(face, l), planesOfA);
      addPlane(ofB.load(face, l), planesOfB);
    }
    out[l] = volumeFromCuttingPlanes(*a[l], *b[l], frame, planesOfA, planesOfB);
  }
}

/// out[k] = intersectionVolumeOrdered(*a[k], *b[k]) for k < count <= kContactBatch.
__host__ __device__ inline void intersectionVolumeBatch(const TetVertices* const* a, const TetVertices* const* b,
                                                        int count, IntersectionVolume* out) {
  if constexpr (device::kArraysOfLanesPayOff) {
    device::withWidestVectors([&]() VORX_INLINE_LAMBDA { intersectionVolumeInLanes(a, b, count, out); });
  } else {
    for (int l = 0; l < count; ++l) out[l] = intersectionVolumeOrdered(*a[l], *b[l]);
  }
}

}  // namespace vorx::narrow_phase
