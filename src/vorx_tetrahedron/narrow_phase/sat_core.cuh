#pragma once
// The separating-axis test of two tetrahedra, shared by the device tests and
// the host reference so that both make the same decisions bit for bit.
//
// Candidate axes, in the order they are tried: the four face normals of A,
// the four of B, then the 36 cross products of an edge of A with an edge of
// B. The search stops at the first axis that separates.
//
// Tolerance. A vertex counts as inside a face only when its plane distance
// n . (v - p) is below -tolerance, and as strictly on one side of an axis only
// beyond +-tolerance, with
//     tolerance = kSatEpsilon * maxAbsComponent(n) * span
// where span is the largest side of the box around both tetrahedra. The
// tolerance therefore grows with the pair exactly as the distances do: scaling
// both tetrahedra by a power of two changes no answer, and contact without
// penetration (a vertex on a face plane, up to rounding) is no collision,
// whatever the units of the mesh: a pair far from unit size is tested at
// working scale (tetrahedron_pair.cuh), where its products stay normal floats.
//
// The functions below expect tetrahedra already in canonical order
// (tetrahedron_pair.cuh); the entry points (checkCollisionSAT...) put them
// there.

#include "vorx_device/shortcuts.hpp"
#include "vorx_tetrahedron/common/any_index.cuh"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::narrow_phase {

inline constexpr float kSatEpsilon = 1.1920929e-07f;       // 2^-23
inline constexpr float kLargestFloat = 3.4028235e+38f;      // FLT_MAX
inline constexpr float kSmallestNormalFloat = 1.1754944e-38f;  // FLT_MIN
/// Squared sine below which the host reference treats an edge-pair axis as
/// parallel edges and skips it ((2^-23 * 1e-5)^2, relative to the edges).
inline constexpr float kParallelEdgesSq = 1.4210854e-24f;

/// Which edge-pair axes the host reference skips; the device classifies all.
enum class EdgeAxes { kAll, kSkipParallel };

struct FaceOfTetrahedron {
  int base, first, second;  // normal = (V[first] - V[base]) x (V[second] - V[base])
};

// Outward normals for positively oriented tetrahedra. The loops below take a
// face or edge from these tables as a constexpr: evaluated by the compiler,
// the vertex indices are constants, which keeps the vertices in registers.
__host__ __device__ __forceinline__ constexpr FaceOfTetrahedron faceOfTetrahedron(int face) {
  switch (face) {
    case 0: return {0, 1, 3};
    case 1: return {1, 2, 3};
    case 2: return {2, 0, 3};
    default: return {0, 2, 1};
  }
}

template <int kFace>
__host__ __device__ __forceinline__ float3 faceNormal(const TetVertices& V) {
  constexpr FaceOfTetrahedron f = faceOfTetrahedron(kFace);
  return cross(sub(V.v[f.first], V.v[f.base]), sub(V.v[f.second], V.v[f.base]));
}

__host__ __device__ __forceinline__ float3 faceNormal(const TetVertices& V, int face) {
  switch (face) {
    case 0: return faceNormal<0>(V);
    case 1: return faceNormal<1>(V);
    case 2: return faceNormal<2>(V);
    default: return faceNormal<3>(V);
  }
}

struct EdgeOfTetrahedron {
  int p, q;  // edge vector V[p] - V[q]
};

__host__ __device__ __forceinline__ constexpr EdgeOfTetrahedron edgeOfTetrahedron(int edge) {
  switch (edge) {
    case 0: return {0, 1};
    case 1: return {0, 2};
    case 2: return {0, 3};
    case 3: return {1, 2};
    case 4: return {1, 3};
    default: return {2, 3};
  }
}

/// The vertex of a tetrahedron off face `face`, and the two off edge `edge`.
__host__ __device__ __forceinline__ constexpr int vertexOffFace(int face) {
  return 6 - faceOfTetrahedron(face).base - faceOfTetrahedron(face).first - faceOfTetrahedron(face).second;
}
__host__ __device__ __forceinline__ constexpr int firstVertexOffEdge(int edge) {
  return (edgeOfTetrahedron(edge).p != 0 && edgeOfTetrahedron(edge).q != 0) ? 0
         : (edgeOfTetrahedron(edge).p != 1 && edgeOfTetrahedron(edge).q != 1) ? 1
                                                                                : 2;
}
__host__ __device__ __forceinline__ constexpr int secondVertexOffEdge(int edge) {
  return 6 - edgeOfTetrahedron(edge).p - edgeOfTetrahedron(edge).q - firstVertexOffEdge(edge);
}

__host__ __device__ __forceinline__ float planeDistance(const float3& v, const float3& p, const float3& n) {
  return n.x * (v.x - p.x) + n.y * (v.y - p.y) + n.z * (v.z - p.z);
}

__host__ __device__ __forceinline__ float planeTolerance(const float3& n, float span) {
  return kSatEpsilon * maxAbsComponent(n) * span;
}

/// True when no vertex of V lies inside the plane (p, n) by more than the tolerance.
__host__ __device__ __forceinline__ bool verticesOutside(const TetVertices& V, const float3& p, const float3& n,
                                                         float span) {
  const float tolerance = planeTolerance(n, span);
  return !anyIndex<4>([&](auto i) VORX_INLINE_LAMBDA { return planeDistance(V.v[i], p, n) < -tolerance; });
}

/// +1: some vertices beyond +tolerance and none beyond -tolerance; 0: both;
/// -1: none beyond +tolerance. The vertices kOnPlaneP and kOnPlaneQ (an
/// edge's endpoints, or none) are left out: they lie on the plane by
/// construction.
template <int kOnPlaneP = -1, int kOnPlaneQ = -1>
__host__ __device__ __forceinline__ int verticesSide(const TetVertices& V, const float3& p, const float3& n,
                                                     float span) {
  const float tolerance = planeTolerance(n, span);
  int positive = 0;
  int negative = 0;
  const bool straddles = anyIndex<4>([&](auto i) VORX_INLINE_LAMBDA {
    if (i == kOnPlaneP || i == kOnPlaneQ) return false;
    const float d = planeDistance(V.v[i], p, n);
    if (d > tolerance) ++positive;
    if (d < -tolerance) ++negative;
    return positive != 0 && negative != 0;
  });
  if (straddles) return 0;
  return positive != 0 ? 1 : -1;
}

__host__ __device__ __forceinline__ bool separatingFace(const TetVertices& A, const TetVertices& B, float span) {
  return anyIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    constexpr int kFace = decltype(face)::value;
    return verticesOutside(B, A.v[faceOfTetrahedron(kFace).base], faceNormal<kFace>(A), span);
  });
}

// A shortcut for pairs that clearly collide. A pair that no face separates
// usually collides, and proving it takes all 36 edge-pair axes; a point of
// one tetrahedron deep inside the other proves it at once. Such a point has
// points of its own tetrahedron next to it, and a ball around it lies in the
// other, which therefore reaches beyond any plane through it by more than
// the tolerance on both sides: no axis can separate the pair. (The one axis
// whose plane is not exactly where it should be, an edge-pair axis of nearly
// parallel edges, could only have called such a pair separated by mistake.)
// "Deep" is kSharedPointDepth of the pair's span along every face normal,
// thousands of times the tolerance.
//
// The points tried are B's vertices, edge midpoints and centroid, and the
// face phase measures them anyway: their distances from a face plane of A
// are the vertex distances it computes, or averages of them. A flat
// tetrahedron, or one whose computed orientation came out reversed, has no
// point inside all four of its face planes; its pairs go on to the edge axes.
// Only where shortcuts pay off (vorx_device/shortcuts.hpp): on a GPU the
// longer path costs more occupancy than the shortcut saves.
inline constexpr float kSharedPointDepth = 1.0f / 1024.0f;
inline constexpr unsigned kAllWitnessPoints = (1u << 11) - 1u;

/// Bits of V's points deeper than `depth` behind a plane, from the plane
/// distances d of V's vertices: vertex i (bit i), the midpoint of edge k
/// (bit 4 + k) and the centroid (bit 10).
__host__ __device__ __forceinline__ unsigned pointsDeepBehind(const float (&d)[4], float depth) {
  unsigned deep = 0;
  forEachIndex<4>([&](auto i) VORX_INLINE_LAMBDA { deep |= static_cast<unsigned>(d[i] < depth) << i; });
  forEachIndex<6>([&](auto k) VORX_INLINE_LAMBDA {
    constexpr EdgeOfTetrahedron e = edgeOfTetrahedron(decltype(k)::value);
    deep |= static_cast<unsigned>(d[e.p] + d[e.q] < 2.0f * depth) << (4 + k);
  });
  deep |= static_cast<unsigned>((d[0] + d[1]) + (d[2] + d[3]) < 4.0f * depth) << 10;
  return deep;
}

/// separatingFace, measuring B's points on the way: when no face of A
/// separates B, `deepInA` keeps only the bits of B's points
/// (pointsDeepBehind) that lie deep inside A. It repeats verticesOutside's
/// test on distances it keeps for the points, rather than sharing one
/// distance helper: computing all four distances before the test cost the
/// GPU's plain SAT seven registers.
__host__ __device__ __forceinline__ bool separatingFaceMarkingDeepPoints(const TetVertices& A, const TetVertices& B,
                                                                         float span, unsigned& deepInA) {
  return anyIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    constexpr int kFace = decltype(face)::value;
    const float3 n = faceNormal<kFace>(A);
    const float3& p = A.v[faceOfTetrahedron(kFace).base];
    float d[4];
    forEachIndex<4>([&](auto i) VORX_INLINE_LAMBDA { d[i] = planeDistance(B.v[i], p, n); });
    const float tolerance = planeTolerance(n, span);
    if (!anyIndex<4>([&](auto i) VORX_INLINE_LAMBDA { return d[i] < -tolerance; })) return true;
    deepInA &= pointsDeepBehind(d, -kSharedPointDepth * maxAbsComponent(n) * span);
    return false;
  });
}

__host__ __device__ __forceinline__ bool isParallelEdgePair(const float3& axis, const float3& edgeA,
                                                            const float3& edgeB) {
  const float scale = maxAbsComponent(edgeA) * maxAbsComponent(edgeB);
  return dot(axis, axis) <= kParallelEdgesSq * scale * scale;
}

// An edge-pair axis n = eA x eB spans a plane through A's edge eA, which
// holds both of that edge's endpoints. Their computed distances are not 0:
// n carries the rounding of the cross product, which does not shrink with
// it, so where the edges are nearly parallel (n short) an endpoint can land
// beyond the tolerance, A then seems to straddle the plane, and a pair apart
// by a visible gap along n was called colliding. A's side is therefore read
// from its two other vertices alone.
/// Calls visit(edgeOfA, reference, axis, edgeVectorA, edgeVectorB) for the
/// 36 edge-pair axes eA x eB in the order the tests try them, A's edges
/// outermost, until visit returns true (and then returns true). edgeOfA is
/// A's edge index as a compile-time constant; reference is the endpoint of
/// A's edge that the axis plane passes through.
template <typename Visit>
__host__ __device__ __forceinline__ bool anyEdgePairAxis(const TetVertices& A, const TetVertices& B, Visit&& visit) {
  return anyIndex<6>([&](auto k) VORX_INLINE_LAMBDA {
    constexpr EdgeOfTetrahedron edgeA = edgeOfTetrahedron(decltype(k)::value);
    const float3 edgeVectorA = sub(A.v[edgeA.p], A.v[edgeA.q]);
    const float3& reference = A.v[edgeA.q];
    return anyIndex<6>([&](auto m) VORX_INLINE_LAMBDA {
      constexpr EdgeOfTetrahedron e = edgeOfTetrahedron(decltype(m)::value);
      const float3 edgeVectorB = sub(B.v[e.p], B.v[e.q]);
      return visit(k, reference, cross(edgeVectorA, edgeVectorB), edgeVectorA, edgeVectorB);
    });
  });
}

template <EdgeAxes kEdgeAxes>
__host__ __device__ __forceinline__ bool separatingEdgePair(const TetVertices& A, const TetVertices& B,
                                                            float span) {
  return anyEdgePairAxis(A, B, [&](auto k, const float3& reference, const float3& axis, const float3& edgeA,
                                   const float3& edgeB) VORX_INLINE_LAMBDA {
    if (kEdgeAxes == EdgeAxes::kSkipParallel && isParallelEdgePair(axis, edgeA, edgeB)) return false;
    constexpr EdgeOfTetrahedron onPlane = edgeOfTetrahedron(decltype(k)::value);
    const int sideA = verticesSide<onPlane.p, onPlane.q>(A, reference, axis, span);
    if (sideA == 0) return false;
    const int sideB = verticesSide(B, reference, axis, span);
    return sideA * sideB < 0;
  });
}

/// The separating-axis test of a pair already in canonical order and at working scale.
template <EdgeAxes kEdgeAxes>
__host__ __device__ __forceinline__ bool satOverlapAtWorkingScale(const PairAtWorkingScale& pair) {
  if constexpr (device::kShortcutsPayOff) {
    // A point of B deep inside A ends the test before B's faces are tried.
    unsigned bDeepInA = kAllWitnessPoints;
    if (separatingFaceMarkingDeepPoints(pair.a, pair.b, pair.span, bDeepInA)) return false;
    if (bDeepInA != 0u) return true;
    unsigned aDeepInB = kAllWitnessPoints;
    if (separatingFaceMarkingDeepPoints(pair.b, pair.a, pair.span, aDeepInB)) return false;
    if (aDeepInB != 0u) return true;
  } else {
    if (separatingFace(pair.a, pair.b, pair.span)) return false;
    if (separatingFace(pair.b, pair.a, pair.span)) return false;
  }
  return !separatingEdgePair<kEdgeAxes>(pair.a, pair.b, pair.span);
}

template <EdgeAxes kEdgeAxes>
__host__ __device__ __forceinline__ bool satOverlapOrdered(const TetVertices& A, const TetVertices& B, float span) {
  const PairAtWorkingScale pair = atWorkingScale(A, B, span);
  return satOverlapAtWorkingScale<kEdgeAxes>(pair);
}

template <EdgeAxes kEdgeAxes>
__host__ __device__ __forceinline__ bool satOverlap(const TetVertices& A, const TetVertices& B) {
  const PairAtWorkingScale pair = canonicalAtWorkingScale(A, B);
  return satOverlapAtWorkingScale<kEdgeAxes>(pair);
}

/// satOverlap for tetrahedra whose vertices are already in canonical order
/// (as the grid stores them): the same arithmetic, without ordering them again.
__host__ __device__ __forceinline__ bool satOverlapCanonical(const TetVertices& A, const TetVertices& B) {
  return satOverlapOrdered<EdgeAxes::kAll>(A, B, pairSpan(A, B));
}

__host__ __device__ __forceinline__ bool satOverlapFacesOnly(const TetVertices& A, const TetVertices& B) {
  const PairAtWorkingScale pair = canonicalAtWorkingScale(A, B);
  return !separatingFace(pair.a, pair.b, pair.span) && !separatingFace(pair.b, pair.a, pair.span);
}

// ---------------------------------------------------------------------------
// Least-overlap tracking: the same axes and answers, and on the way the axis
// along which the tetrahedra overlap least (depths in unnormalised units).

__host__ __device__ __forceinline__ void replaceIfShallower(float depth, const float3& axis, float3* mtv,
                                                            float* mtvDepth) {
  const float magnitude = absf(depth);
  if (magnitude < *mtvDepth) {
    *mtvDepth = magnitude;
    *mtv = axis;
  }
}

__host__ __device__ __forceinline__ bool verticesOutsideMTV(const TetVertices& V, const float3& p, const float3& n,
                                                            float span, float3* mtv, float* mtvDepth) {
  const float tolerance = planeTolerance(n, span);
  float depth = kSmallestNormalFloat;
  bool inside = false;
  forEachIndex<4>([&](auto i) VORX_INLINE_LAMBDA {
    const float d = planeDistance(V.v[i], p, n);
    if (d < -tolerance) {
      inside = true;
      depth = maxf(depth, absf(d));
    }
  });
  if (!inside) return true;
  replaceIfShallower(depth, n, mtv, mtvDepth);
  return false;
}

/// verticesSide, tracking on the way the deepest distances on either side.
template <int kOnPlaneP = -1, int kOnPlaneQ = -1>
__host__ __device__ __forceinline__ int verticesSideMTV(const TetVertices& V, const float3& p, const float3& n,
                                                        float span, float* minNeg, float* maxPos) {
  const float tolerance = planeTolerance(n, span);
  int positive = 0;
  int negative = 0;
  forEachIndex<4>([&](auto i) VORX_INLINE_LAMBDA {
    if (i == kOnPlaneP || i == kOnPlaneQ) return;
    const float d = planeDistance(V.v[i], p, n);
    if (d > tolerance) {
      ++positive;
      *maxPos = maxf(*maxPos, d);
    }
    if (d < -tolerance) {
      ++negative;
      *minNeg = minf(*minNeg, d);
    }
  });
  if (positive != 0 && negative != 0) return 0;
  return positive != 0 ? 1 : -1;
}

__host__ __device__ __forceinline__ bool separatingFaceMTV(const TetVertices& A, const TetVertices& B, float span,
                                                           float3* mtv, float* mtvDepth) {
  return anyIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    constexpr int kFace = decltype(face)::value;
    return verticesOutsideMTV(B, A.v[faceOfTetrahedron(kFace).base], faceNormal<kFace>(A), span, mtv, mtvDepth);
  });
}

__host__ __device__ __forceinline__ bool separatingEdgePairMTV(const TetVertices& A, const TetVertices& B,
                                                               float span, float3* mtv, float* mtvDepth) {
  return anyEdgePairAxis(A, B, [&](auto k, const float3& reference, const float3& axis, const float3&,
                                   const float3&) VORX_INLINE_LAMBDA {
    constexpr EdgeOfTetrahedron onPlane = edgeOfTetrahedron(decltype(k)::value);
    float maxPosA = kSmallestNormalFloat;
    float minNegA = kLargestFloat;
    float maxPosB = kSmallestNormalFloat;
    float minNegB = kLargestFloat;
    // A's side from its vertices off the edge, as in separatingEdgePair.
    const int sideA = verticesSideMTV<onPlane.p, onPlane.q>(A, reference, axis, span, &minNegA, &maxPosA);
    const int sideB = verticesSideMTV(B, reference, axis, span, &minNegB, &maxPosB);
    if (sideA * sideB < 0) return true;
    replaceIfShallower(absf(maxPosB - minNegA), axis, mtv, mtvDepth);
    replaceIfShallower(absf(maxPosA - minNegB), axis, mtv, mtvDepth);
    return false;
  });
}

__host__ __device__ __forceinline__ bool satOverlapMTV(const TetVertices& A, const TetVertices& B) {
  const PairAtWorkingScale pair = canonicalAtWorkingScale(A, B);
  float3 mtv = make_float3(0.0f, 0.0f, 0.0f);
  float mtvDepth = kLargestFloat;
  if (separatingFaceMTV(pair.a, pair.b, pair.span, &mtv, &mtvDepth)) return false;
  if (separatingFaceMTV(pair.b, pair.a, pair.span, &mtv, &mtvDepth)) return false;
  return !separatingEdgePairMTV(pair.a, pair.b, pair.span, &mtv, &mtvDepth);
}

}  // namespace vorx::narrow_phase
