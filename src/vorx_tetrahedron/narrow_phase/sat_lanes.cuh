#pragma once
// The SAT on up to eight pairs at once, for the host: the face phases of
// all pairs computed as lanes that the compiler turns into vector
// instructions, and the edge-pair axes, which few pairs reach, one pair at a
// time. Each lane computes what satOverlapCanonical computes for its pair,
// with the same operations in the same order, so that every answer is the
// same bit for bit (tests/narrow_phase/sat_lanes_test.cpp holds it to the
// one-pair test); a pair outside the working scale goes to that test as it is.
//
// Why the face phases: most pairs whose boxes overlap are decided there,
// separated by a face or shown to share a deep point (sat_core.cuh), and
// they are a fixed amount of arithmetic per pair without a branch that
// depends on the data until their end.

#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::narrow_phase {

inline constexpr int kSatLanes = 8;

/// Pairs as lanes: vertex k of every pair's A (and B), axis by axis.
struct SatLanes {
  float ax[4][kSatLanes], ay[4][kSatLanes], az[4][kSatLanes];
  float bx[4][kSatLanes], by[4][kSatLanes], bz[4][kSatLanes];
  float span[kSatLanes];
};

/// The faces of P (A's where kFacesOfA, else B's) against the vertices of
/// the other: `separated` where a face separates, and `deep` keeps the bits
/// of the other's points deep behind every face (separatingFaceMarkingDeepPoints).
template <bool kFacesOfA>
__host__ __device__ __forceinline__ void faceLanes(const SatLanes& L, int (&separated)[kSatLanes],
                                                   unsigned (&deep)[kSatLanes]) {
  const auto& px = kFacesOfA ? L.ax : L.bx;
  const auto& py = kFacesOfA ? L.ay : L.by;
  const auto& pz = kFacesOfA ? L.az : L.bz;
  const auto& qx = kFacesOfA ? L.bx : L.ax;
  const auto& qy = kFacesOfA ? L.by : L.ay;
  const auto& qz = kFacesOfA ? L.bz : L.az;
  forEachIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    constexpr FaceOfTetrahedron f = faceOfTetrahedron(decltype(face)::value);
    for (int l = 0; l < kSatLanes; ++l) {
      // faceNormal: cross(P[first] - P[base], P[second] - P[base]).
      const float e1x = px[f.first][l] - px[f.base][l], e1y = py[f.first][l] - py[f.base][l],
                  e1z = pz[f.first][l] - pz[f.base][l];
      const float e2x = px[f.second][l] - px[f.base][l], e2y = py[f.second][l] - py[f.base][l],
                  e2z = pz[f.second][l] - pz[f.base][l];
      const float nx = e1y * e2z - e1z * e2y;
      const float ny = e1z * e2x - e1x * e2z;
      const float nz = e1x * e2y - e1y * e2x;
      float d[4];
      for (int i = 0; i < 4; ++i) {
        d[i] = nx * (qx[i][l] - px[f.base][l]) + ny * (qy[i][l] - py[f.base][l]) + nz * (qz[i][l] - pz[f.base][l]);
      }
      const float m = maxf(absf(nx), maxf(absf(ny), absf(nz)));
      const float tolerance = kSatEpsilon * m * L.span[l];
      const int inside = (d[0] < -tolerance) | (d[1] < -tolerance) | (d[2] < -tolerance) | (d[3] < -tolerance);
      separated[l] |= inside ^ 1;
      deep[l] &= pointsDeepBehind(d, -kSharedPointDepth * m * L.span[l]);
    }
  });
}

/// The lanes proper (satOverlapCanonicalLanes), for a build whose SAT takes
/// the deep-point shortcut.
__host__ __device__ inline void satOverlapCanonicalInLanes(const TetVertices* const* a, const TetVertices* const* b,
                                                           int count, bool* hit) {
  SatLanes L;
  bool inLanes[kSatLanes];
  for (int l = 0; l < kSatLanes; ++l) {
    // Lanes past the count repeat the first pair, whose answer is dropped.
    const TetVertices& A = *a[l < count ? l : 0];
    const TetVertices& B = *b[l < count ? l : 0];
    for (int k = 0; k < 4; ++k) {
      L.ax[k][l] = A.v[k].x, L.ay[k][l] = A.v[k].y, L.az[k][l] = A.v[k].z;
      L.bx[k][l] = B.v[k].x, L.by[k][l] = B.v[k].y, L.bz[k][l] = B.v[k].z;
    }
    L.span[l] = pairSpan(A, B);
    // A pair in the working range is tested as it is (atWorkingScale leaves it).
    inLanes[l] = workingScaleShift(L.span[l]) == 0 && L.span[l] <= kLargestWorkingSpan;
  }
  int separatedByA[kSatLanes] = {}, separatedByB[kSatLanes] = {};
  unsigned bDeepInA[kSatLanes], aDeepInB[kSatLanes];
  for (int l = 0; l < kSatLanes; ++l) bDeepInA[l] = aDeepInB[l] = kAllWitnessPoints;
  faceLanes<true>(L, separatedByA, bDeepInA);
  faceLanes<false>(L, separatedByB, aDeepInB);
  for (int l = 0; l < count; ++l) {
    if (!inLanes[l]) {
      hit[l] = satOverlapCanonical(*a[l], *b[l]);
    } else if (separatedByA[l]) {
      hit[l] = false;
    } else if (bDeepInA[l] != 0u) {
      hit[l] = true;
    } else if (separatedByB[l]) {
      hit[l] = false;
    } else if (aDeepInB[l] != 0u) {
      hit[l] = true;
    } else {
      hit[l] = !separatingEdgePair<EdgeAxes::kAll>(*a[l], *b[l], L.span[l]);
    }
  }
}

/// hit[k] = satOverlapCanonical(*a[k], *b[k]) for k < count <= kSatLanes.
__host__ __device__ inline void satOverlapCanonicalLanes(const TetVertices* const* a, const TetVertices* const* b,
                                                         int count, bool* hit) {
  if constexpr (device::kShortcutsPayOff) {
    satOverlapCanonicalInLanes(a, b, count, hit);
  } else {
    // The lanes decide as the one-pair test with its deep-point shortcut does;
    // without the shortcut, the pairs go to the one-pair test.
    for (int l = 0; l < count; ++l) hit[l] = satOverlapCanonical(*a[l], *b[l]);
  }
}

}  // namespace vorx::narrow_phase
