#pragma once
// The SAT on a batch of pairs, for the host, as lanes of eight pairs that
// the compiler turns into vector instructions. Each lane computes what
// satOverlapCanonical computes for its pair, with the same operations in the
// same order, so that every answer is the same bit for bit
// (tests/narrow_phase/sat_lanes_test.cpp holds it to the one-pair test); a
// pair outside the working scale goes to that test as it is.
//
// Two phases, each a fixed amount of arithmetic per pair without a branch
// that depends on the data until its end:
// - the face phase runs on every pair: most pairs whose boxes overlap are
//   decided there, separated by a face or shown to share a deep point
//   (sat_core.cuh);
// - the edge phase runs on the pairs the face phase left, gathered from the
//   whole batch into full lanes. About a third of a contact frame's pairs
//   get there, and every colliding one among them tries all 36 edge-pair
//   axes: one at a time, they cost three times the face phase of all pairs.

#include "vorx_device/vector_width.hpp"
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

/// The 36 edge-pair axes of every lane: `separated` where one separates the
/// pair (separatingEdgePair). A's side of an axis is read from its two
/// vertices off the axis plane, B's from its four; a lane is separated where
/// A lies strictly on one side and B not beyond it, the sides' product below
/// zero in separatingEdgePair's terms. The axes of one edge of A at a time,
/// until every lane is separated.
__host__ __device__ __forceinline__ void edgeLanes(const SatLanes& L, int (&separated)[kSatLanes]) {
  anyIndex<6>([&](auto k) VORX_INLINE_LAMBDA {
    constexpr EdgeOfTetrahedron ea = edgeOfTetrahedron(decltype(k)::value);
    constexpr int kOffFirst = firstVertexOffEdge(decltype(k)::value);
    constexpr int kOffSecond = secondVertexOffEdge(decltype(k)::value);
    forEachIndex<6>([&](auto m) VORX_INLINE_LAMBDA {
      constexpr EdgeOfTetrahedron eb = edgeOfTetrahedron(decltype(m)::value);
      for (int l = 0; l < kSatLanes; ++l) {
        const float3 edgeA = make_float3(L.ax[ea.p][l] - L.ax[ea.q][l], L.ay[ea.p][l] - L.ay[ea.q][l],
                                         L.az[ea.p][l] - L.az[ea.q][l]);
        const float3 edgeB = make_float3(L.bx[eb.p][l] - L.bx[eb.q][l], L.by[eb.p][l] - L.by[eb.q][l],
                                         L.bz[eb.p][l] - L.bz[eb.q][l]);
        const float3 n = cross(edgeA, edgeB);
        const float3 reference = make_float3(L.ax[ea.q][l], L.ay[ea.q][l], L.az[ea.q][l]);
        const float tolerance = planeTolerance(n, L.span[l]);
        const float dA0 = planeDistance(make_float3(L.ax[kOffFirst][l], L.ay[kOffFirst][l], L.az[kOffFirst][l]),
                                        reference, n);
        const float dA1 = planeDistance(
            make_float3(L.ax[kOffSecond][l], L.ay[kOffSecond][l], L.az[kOffSecond][l]), reference, n);
        float dB[4];
        for (int i = 0; i < 4; ++i) {
          dB[i] = planeDistance(make_float3(L.bx[i][l], L.by[i][l], L.bz[i][l]), reference, n);
        }
        const int positiveA = (dA0 > tolerance) | (dA1 > tolerance);
        const int negativeA = (dA0 < -tolerance) | (dA1 < -tolerance);
        const int positiveB = (dB[0] > tolerance) | (dB[1] > tolerance) | (dB[2] > tolerance) | (dB[3] > tolerance);
        const int negativeB =
            (dB[0] < -tolerance) | (dB[1] < -tolerance) | (dB[2] < -tolerance) | (dB[3] < -tolerance);
        separated[l] |=
            (positiveA & (negativeA ^ 1) & (positiveB ^ 1)) | ((positiveA ^ 1) & positiveB & (negativeB ^ 1));
      }
    });
    int all = 1;
    for (int l = 0; l < kSatLanes; ++l) all &= separated[l];
    return all != 0;
  });
}

/// Loads pairs index[0..count) into lanes; lanes past the count repeat the
/// first of them, whose answer is dropped. `inLanes` is false for a pair
/// outside the working range, which the one-pair test takes as it is
/// (atWorkingScale leaves the others).
__host__ __device__ __forceinline__ void loadLanes(const TetVertices* const* a, const TetVertices* const* b,
                                                   const int* index, int count, SatLanes& L,
                                                   bool (&inLanes)[kSatLanes]) {
  for (int l = 0; l < kSatLanes; ++l) {
    const int pair = index[l < count ? l : 0];
    const TetVertices& A = *a[pair];
    const TetVertices& B = *b[pair];
    for (int k = 0; k < 4; ++k) {
      L.ax[k][l] = A.v[k].x, L.ay[k][l] = A.v[k].y, L.az[k][l] = A.v[k].z;
      L.bx[k][l] = B.v[k].x, L.by[k][l] = B.v[k].y, L.bz[k][l] = B.v[k].z;
    }
    L.span[l] = pairSpan(A, B);
    inLanes[l] = workingScaleShift(L.span[l]) == 0 && L.span[l] <= kLargestWorkingSpan;
  }
}

inline constexpr int kSatBatch = 32;

/// The lanes proper (satOverlapCanonicalBatch), for a build whose SAT takes
/// the deep-point shortcut.
__host__ __device__ __forceinline__ void satOverlapCanonicalInLanes(const TetVertices* const* a,
                                                                    const TetVertices* const* b, int count, bool* hit) {
  int toEdges[kSatBatch];  // pairs the face phase left, in batch order
  int leftToEdges = 0;
  for (int group = 0; group < count; group += kSatLanes) {
    int index[kSatLanes];
    const int lanes = count - group < kSatLanes ? count - group : kSatLanes;
    for (int l = 0; l < lanes; ++l) index[l] = group + l;
    SatLanes L;
    bool inLanes[kSatLanes];
    loadLanes(a, b, index, lanes, L, inLanes);
    int separatedByA[kSatLanes] = {}, separatedByB[kSatLanes] = {};
    unsigned bDeepInA[kSatLanes], aDeepInB[kSatLanes];
    for (int l = 0; l < kSatLanes; ++l) bDeepInA[l] = aDeepInB[l] = kAllWitnessPoints;
    faceLanes<true>(L, separatedByA, bDeepInA);
    faceLanes<false>(L, separatedByB, aDeepInB);
    for (int l = 0; l < lanes; ++l) {
      const int pair = group + l;
      if (!inLanes[l]) {
        hit[pair] = satOverlapCanonical(*a[pair], *b[pair]);
      } else if (separatedByA[l]) {
        hit[pair] = false;
      } else if (bDeepInA[l] != 0u) {
        hit[pair] = true;
      } else if (separatedByB[l]) {
        hit[pair] = false;
      } else if (aDeepInB[l] != 0u) {
        hit[pair] = true;
      } else {
        toEdges[leftToEdges++] = pair;
      }
    }
  }
  for (int group = 0; group < leftToEdges; group += kSatLanes) {
    const int lanes = leftToEdges - group < kSatLanes ? leftToEdges - group : kSatLanes;
    SatLanes L;
    bool inLanes[kSatLanes];  // all true: the others were decided above
    loadLanes(a, b, toEdges + group, lanes, L, inLanes);
    int separated[kSatLanes] = {};
    edgeLanes(L, separated);
    for (int l = 0; l < lanes; ++l) hit[toEdges[group + l]] = separated[l] == 0;
  }
}

/// hit[k] = satOverlapCanonical(*a[k], *b[k]) for k < count <= kSatBatch.
__host__ __device__ inline void satOverlapCanonicalBatch(const TetVertices* const* a, const TetVertices* const* b,
                                                         int count, bool* hit) {
  if constexpr (device::kShortcutsPayOff) {
    device::withWidestVectors([&]() VORX_INLINE_LAMBDA { satOverlapCanonicalInLanes(a, b, count, hit); });
  } else {
    // The lanes decide as the one-pair test with its deep-point shortcut does;
    // without the shortcut, the pairs go to the one-pair test.
    for (int l = 0; l < count; ++l) hit[l] = satOverlapCanonical(*a[l], *b[l]);
  }
}

}  // namespace vorx::narrow_phase
