#pragma once
// The contact of two intersecting tetrahedra, shared by host and device:
//   leastTranslation    the normal and depth of the minimum translation,
//   intersectionVolume  the volume and centroid of their intersection.
//
// Both start from the canonical vertex order (tetrahedron_pair.cuh), so that
// the vertex order and orientation a mesh uses change no bit of the answer.
//
// Minimum translation. For two convex polytopes, the shortest move of B that
// ends their intersection is along a face normal of their Minkowski
// difference; those normals are the face normals of either and the cross
// products of an edge of each, the SAT's candidate axes. For each axis n
// the overlap of the projections gives two moves: B by +n (max_A - min_B) or
// by -n (max_B - min_A), each over |n|; the least of all is the answer. On a
// face normal the face's vertices project alike, and on an edge-pair axis
// both ends of each edge do, so six projections serve where eight would
// repeat them. Axes shorter than kDirectionlessAxis of the pair's size
// squared (a collapsed face, parallel edges) have no direction worth the
// name and are skipped.
//
// Intersection volume. One tetrahedron is clipped by those of the other's
// four face planes that cut it, each cut splitting a tetrahedron into at
// most three on the inner side, depth first over an explicit stack: at most
// 81 pieces, never more than 13 held at once. Which one is clipped is a
// matter of cost (the one fewer planes cut); the volume is the same either
// way to rounding.

#include <math.h>

#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::narrow_phase {

/// Axes shorter than this times the pair's span squared are skipped.
inline constexpr float kDirectionlessAxis = 1.0f / (1 << 20);

struct LeastTranslation {
  float3 normal;  ///< unit, from A's side to B's; (0, 0, 0) where no axis has a direction
  float depth;    ///< >= 0
};

struct IntersectionVolume {
  float volume;
  float3 centroid;
};

/// The least translation found so far, kept unnormalised: the push along an
/// axis of squared length lengthSq is push / sqrt(lengthSq), and two are
/// compared by cross-multiplying their squares, so that only the winner
/// pays for a square root.
struct ShortestPush {
  float push = 0.0f;
  float lengthSq = 0.0f;
  float3 axis = make_float3(0.0f, 0.0f, 0.0f);  ///< B moves along +axis
  bool found = false;
};

/// Offers `axis` with the projection ranges of A and of B on it.
__host__ __device__ __forceinline__ void offerAxis(const float3& axis, float minLengthSq, float loA, float hiA,
                                                   float loB, float hiB, ShortestPush& best) {
  const float lengthSq = dot(axis, axis);
  if (!(lengthSq > minLengthSq)) return;
  const float pushAlong = hiA - loB;    // B moved along +axis
  const float pushAgainst = hiB - loA;  // B moved along -axis
  const bool along = pushAlong <= pushAgainst;
  // A pair the SAT calls colliding may overlap by less than nothing on an
  // axis within its tolerance: that axis wins with depth 0.
  const float push = maxf(along ? pushAlong : pushAgainst, 0.0f);
  if (best.found && !(push * push * best.lengthSq < best.push * best.push * lengthSq)) return;
  best = ShortestPush{push, lengthSq, along ? axis : neg(axis), true};
}

__host__ __device__ __forceinline__ void rangeOf(float a, float b, float& lo, float& hi) {
  lo = minf(a, b);
  hi = maxf(a, b);
}

template <int kFace>
__host__ __device__ __forceinline__ void rangeOfOwnFace(const TetVertices& V, const float3& n, float& lo, float& hi) {
  // The face's three vertices project alike; its base stands for them.
  rangeOf(dot(V.v[faceOfTetrahedron(kFace).base], n), dot(V.v[vertexOffFace(kFace)], n), lo, hi);
}

__host__ __device__ __forceinline__ void rangeOfAll(const TetVertices& V, const float3& n, float& lo, float& hi) {
  rangeOf(dot(V.v[0], n), dot(V.v[1], n), lo, hi);
  const float c = dot(V.v[2], n), d = dot(V.v[3], n);
  lo = minf(lo, minf(c, d));
  hi = maxf(hi, maxf(c, d));
}

template <int kEdge>
__host__ __device__ __forceinline__ void rangeOfOwnEdge(const TetVertices& V, const float3& n, float& lo, float& hi) {
  // Both ends of the edge project alike; its q stands for them.
  rangeOf(dot(V.v[edgeOfTetrahedron(kEdge).q], n), dot(V.v[firstVertexOffEdge(kEdge)], n), lo, hi);
  const float other = dot(V.v[secondVertexOffEdge(kEdge)], n);
  lo = minf(lo, other);
  hi = maxf(hi, other);
}

/// Calls offer(axis, loA, hiA, loB, hiB), with the ranges of A's and B's
/// projections on the axis, for the 44 axes in the order the least
/// translation tries them: per face, A's normal then B's; then the 36
/// edge-pair axes, A's edges outermost.
template <typename Offer>
__host__ __device__ __forceinline__ void forEachContactAxis(const TetVertices& A, const TetVertices& B, Offer&& offer) {
  forEachIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    constexpr int kFace = decltype(face)::value;
    float loA, hiA, loB, hiB;
    const float3 nA = faceNormal<kFace>(A);
    rangeOfOwnFace<kFace>(A, nA, loA, hiA);
    rangeOfAll(B, nA, loB, hiB);
    offer(nA, loA, hiA, loB, hiB);
    const float3 nB = faceNormal<kFace>(B);
    rangeOfAll(A, nB, loA, hiA);
    rangeOfOwnFace<kFace>(B, nB, loB, hiB);
    offer(nB, loA, hiA, loB, hiB);
  });
  forEachIndex<6>([&](auto edgeA) VORX_INLINE_LAMBDA {
    constexpr int kEdgeA = decltype(edgeA)::value;
    constexpr EdgeOfTetrahedron eA = edgeOfTetrahedron(kEdgeA);
    const float3 edgeVectorA = sub(A.v[eA.p], A.v[eA.q]);
    forEachIndex<6>([&](auto edgeB) VORX_INLINE_LAMBDA {
      constexpr int kEdgeB = decltype(edgeB)::value;
      constexpr EdgeOfTetrahedron eB = edgeOfTetrahedron(kEdgeB);
      const float3 axis = cross(edgeVectorA, sub(B.v[eB.p], B.v[eB.q]));
      float loA, hiA, loB, hiB;
      rangeOfOwnEdge<kEdgeA>(A, axis, loA, hiA);
      rangeOfOwnEdge<kEdgeB>(B, axis, loB, hiB);
      offer(axis, loA, hiA, loB, hiB);
    });
  });
}

/// The minimum translation of B out of A, for tetrahedra already in
/// canonical order (as the grid and the scene store them). The host computes
/// it a batch of pairs at a time (contact_lanes.cuh).
__host__ __device__ inline LeastTranslation leastTranslationOrdered(const TetVertices& orderedA,
                                                                   const TetVertices& orderedB) {
  const float span = pairSpan(orderedA, orderedB);
  const int shift = workingScaleShift(span);
  const PairAtWorkingScale pair = atWorkingScale(orderedA, orderedB, span);
  const TetVertices& A = pair.a;
  const TetVertices& B = pair.b;
  const float size = kDirectionlessAxis * pair.span * pair.span;
  const float minLengthSq = size * size;

  ShortestPush best;
  forEachContactAxis(A, B, [&](const float3& axis, float loA, float hiA, float loB, float hiB) VORX_INLINE_LAMBDA {
    offerAxis(axis, minLengthSq, loA, hiA, loB, hiB, best);
  });
  if (!best.found) return LeastTranslation{make_float3(0.0f, 0.0f, 0.0f), 0.0f};
  const float inverseLength = 1.0f / sqrtf(best.lengthSq);
  float depth = best.push * inverseLength;
  if (shift != 0) depth = ldexpf(depth, -shift);
  return LeastTranslation{make_float3(best.axis.x * inverseLength, best.axis.y * inverseLength,
                                      best.axis.z * inverseLength),
                          depth};
}

/// The minimum translation of B out of A, for a pair whose vertices are given
/// in any order (see the file comment).
__host__ __device__ inline LeastTranslation leastTranslation(const TetVertices& first, const TetVertices& second) {
  return leastTranslationOrdered(canonicalOrder(first), canonicalOrder(second));
}

__host__ __device__ __forceinline__ float3 lerp(const float3& a, const float3& b, float t) {
  return make_float3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

__host__ __device__ __forceinline__ float3 centroidOf(const TetVertices& V) {
  return make_float3(0.25f * ((V.v[0].x + V.v[1].x) + (V.v[2].x + V.v[3].x)),
                     0.25f * ((V.v[0].y + V.v[1].y) + (V.v[2].y + V.v[3].y)),
                     0.25f * ((V.v[0].z + V.v[1].z) + (V.v[2].z + V.v[3].z)));
}

__host__ __device__ __forceinline__ float unsignedVolume(const TetVertices& V) {
  const float3 e1 = sub(V.v[1], V.v[0]);
  const float3 e2 = sub(V.v[2], V.v[0]);
  const float3 e3 = sub(V.v[3], V.v[0]);
  return absf(dot(e1, cross(e2, e3))) * (1.0f / 6.0f);
}

/// The face planes of one tetrahedron that cut another: those the other has
/// vertices on both sides of. A plane with the whole tetrahedron inside it
/// leaves every piece of it whole, so only these need clipping by.
struct CuttingPlanes {
  float3 normal[4];
  float3 base[4];
  int count = 0;
  bool separating = false;  ///< a plane with the whole tetrahedron outside: no volume in common
};

/// One face plane of a clipper, and which sides of it the clipped
/// tetrahedron's vertices lie on (d <= 0 inside).
struct PlaneSides {
  float3 normal;
  float3 base;
  bool inside;
  bool outside;
};

template <int kFace>
__host__ __device__ __forceinline__ PlaneSides planeSides(const TetVertices& clipper, const TetVertices& clipped) {
  PlaneSides sides{faceNormal<kFace>(clipper), clipper.v[faceOfTetrahedron(kFace).base], false, false};
  for (int k = 0; k < 4; ++k) {
    const float d = planeDistance(clipped.v[k], sides.base, sides.normal);
    sides.inside |= d <= 0.0f;
    sides.outside |= d > 0.0f;
  }
  return sides;
}

/// Takes the next face's plane into `planes`: kept where it cuts.
__host__ __device__ __forceinline__ void addPlane(const PlaneSides& sides, CuttingPlanes& planes) {
  planes.separating |= !sides.inside;
  if (sides.inside && sides.outside) {
    planes.normal[planes.count] = sides.normal;
    planes.base[planes.count] = sides.base;
    ++planes.count;
  }
}

__host__ __device__ inline CuttingPlanes planesOfCutting(const TetVertices& clipper, const TetVertices& clipped) {
  CuttingPlanes planes;
  forEachIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    addPlane(planeSides<decltype(face)::value>(clipper, clipped), planes);
  });
  return planes;
}

/// A piece of the clipped tetrahedron on its way through the cutting
/// planes: the planes before `plane` have cut it.
struct ClipPiece {
  TetVertices tet;
  int plane;
};

/// The volume of the pieces that came through every plane, and their first moment.
struct VolumeSum {
  float volume = 0.0f;
  float3 moment = make_float3(0.0f, 0.0f, 0.0f);

  __host__ __device__ __forceinline__ void addPiece(const TetVertices& piece) {
    const float v = unsignedVolume(piece);
    const float3 c = centroidOf(piece);
    volume += v;
    moment = add(moment, make_float3(c.x * v, c.y * v, c.z * v));
  }
};

/// Cuts tetrahedron V by a plane, given its vertices' distances d from it,
/// keeping the side d <= 0 as 0 to 3 tetrahedra handed to keep(tet).
template <typename Keep>
__host__ __device__ inline void cutPiece(const TetVertices& V, const float (&d)[4], Keep&& keep) {
  int inside[4];
  int outside[4];
  int numInside = 0;
  int numOutside = 0;
  for (int k = 0; k < 4; ++k) {
    if (d[k] <= 0.0f) {
      inside[numInside++] = k;
    } else {
      outside[numOutside++] = k;
    }
  }
  // The point where the edge from inside vertex a to outside vertex b meets
  // the plane, always computed from the inside end, so that the pieces on
  // either side of a shared edge meet at the same point.
  auto cut = [&](int a, int b) { return lerp(V.v[a], V.v[b], d[a] / (d[a] - d[b])); };
  // (A piece inside the plane, numInside 4, never gets here.)
  if (numInside == 1) {
    const int a = inside[0];
    keep(TetVertices{{V.v[a], cut(a, outside[0]), cut(a, outside[1]), cut(a, outside[2])}});
  } else if (numInside == 2) {
    // A prism with triangles (a, ac, ad) and (b, bc, bd).
    const int a = inside[0], b = inside[1], c = outside[0], e = outside[1];
    const float3 ac = cut(a, c), ad = cut(a, e), bc = cut(b, c), bd = cut(b, e);
    keep(TetVertices{{V.v[a], ac, ad, bd}});
    keep(TetVertices{{V.v[a], ac, bd, bc}});
    keep(TetVertices{{V.v[a], bc, bd, V.v[b]}});
  } else if (numInside == 3) {
    // A prism with triangles (a, b, c) and (ad, bd, cd).
    const int a = inside[0], b = inside[1], c = inside[2], e = outside[0];
    const float3 ad = cut(a, e), bd = cut(b, e), cd = cut(c, e);
    keep(TetVertices{{V.v[a], V.v[b], V.v[c], cd}});
    keep(TetVertices{{V.v[a], V.v[b], cd, bd}});
    keep(TetVertices{{V.v[a], bd, cd, ad}});
  }
}

/// Clips `clipped` by the cutting planes, depth first over an explicit
/// stack, and sums what is left. The pieces of the last plane are summed as
/// they are cut rather than pushed.
__host__ __device__ inline VolumeSum clippedVolume(const TetVertices& clipped, const CuttingPlanes& planes) {
  constexpr int kStackSize = 16;  // 1 + 3 per plane, less the one taken: 13 at most
  ClipPiece stack[kStackSize];
  int top = 0;
  stack[top++] = ClipPiece{clipped, 0};
  VolumeSum sum;
  while (top > 0) {
    ClipPiece piece = stack[--top];
    // A plane the whole piece lies inside of passes it on as it is (as if
    // pushed and taken straight back).
    float d[4];
    for (; piece.plane < planes.count; ++piece.plane) {
      for (int k = 0; k < 4; ++k) d[k] = planeDistance(piece.tet.v[k], planes.base[piece.plane], planes.normal[piece.plane]);
      if (!(d[0] <= 0.0f && d[1] <= 0.0f && d[2] <= 0.0f && d[3] <= 0.0f)) break;
    }
    if (piece.plane == planes.count) {
      sum.addPiece(piece.tet);
      continue;
    }
    const int next = piece.plane + 1;
    if (next == planes.count) {
      cutPiece(piece.tet, d, [&](const TetVertices& kept) VORX_INLINE_LAMBDA { sum.addPiece(kept); });
    } else {
      cutPiece(piece.tet, d, [&](const TetVertices& kept) VORX_INLINE_LAMBDA { stack[top++] = ClipPiece{kept, next}; });
    }
  }
  return sum;
}

/// A pair as the volume clips it: relative to A's first vertex, so that far
/// from the origin the cuts keep their digits, and at working scale (A and B
/// multiplied by 2^shift), so that volumes neither underflow nor overflow.
struct VolumeFrame {
  TetVertices a, b;
  float3 origin;
  int shift;
};

__host__ __device__ __forceinline__ VolumeFrame volumeFrame(const TetVertices& orderedA, const TetVertices& orderedB) {
  VolumeFrame frame{orderedA, orderedB, orderedA.v[0], workingScaleShift(pairSpan(orderedA, orderedB))};
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) {
    frame.a.v[k] = sub(frame.a.v[k], frame.origin);
    frame.b.v[k] = sub(frame.b.v[k], frame.origin);
  }
  if (frame.shift != 0) {  // ldexpf is a call on the host, and most pairs need none
    scaleByPowerOfTwo(frame.a, frame.shift);
    scaleByPowerOfTwo(frame.b, frame.shift);
  }
  return frame;
}

/// Whether either tetrahedron of the pair is collapsed (or inside out): no volume.
__host__ __device__ __forceinline__ bool eitherCollapsed(const VolumeFrame& frame) {
  return !(orientation(frame.a) > 0.0f) || !(orientation(frame.b) > 0.0f);
}

/// The answer for a pair with no volume in common: the midpoint of the two
/// tetrahedra's centroids.
__host__ __device__ __forceinline__ IntersectionVolume noVolume(const TetVertices& orderedA,
                                                                const TetVertices& orderedB) {
  const float3 a = centroidOf(orderedA);
  const float3 b = centroidOf(orderedB);
  return IntersectionVolume{0.0f, make_float3(0.5f * a.x + 0.5f * b.x, 0.5f * a.y + 0.5f * b.y,
                                              0.5f * a.z + 0.5f * b.z)};
}

/// The intersection volume of a pair in its frame, neither of whose
/// tetrahedra is collapsed, given each one's planes that cut the other.
__host__ __device__ inline IntersectionVolume volumeFromCuttingPlanes(const TetVertices& orderedA,
                                                                      const TetVertices& orderedB,
                                                                      const VolumeFrame& frame,
                                                                      const CuttingPlanes& planesOfA,
                                                                      const CuttingPlanes& planesOfB) {
  if (planesOfA.separating || planesOfB.separating) return noVolume(orderedA, orderedB);
  // Each cut multiplies the pieces by up to three, so the tetrahedron that
  // fewer of the other's planes cut is the one clipped (B on a tie).
  const VolumeSum sum =
      planesOfA.count <= planesOfB.count ? clippedVolume(frame.b, planesOfA) : clippedVolume(frame.a, planesOfB);
  if (!(sum.volume > 0.0f)) return noVolume(orderedA, orderedB);
  const float inverse = 1.0f / sum.volume;
  const float3 centroid = make_float3(sum.moment.x * inverse, sum.moment.y * inverse, sum.moment.z * inverse);
  if (frame.shift == 0) return IntersectionVolume{sum.volume, add(frame.origin, centroid)};
  return IntersectionVolume{ldexpf(sum.volume, -3 * frame.shift),
                            add(frame.origin, scaledByPowerOfTwo(centroid, -frame.shift))};
}

/// The volume and centroid of the intersection of two tetrahedra already in
/// canonical order. Where the volume is 0 (a collapsed tetrahedron, touching
/// pairs), the centroid is the midpoint of their centroids. The host
/// computes it a batch of pairs at a time (contact_lanes.cuh).
__host__ __device__ inline IntersectionVolume intersectionVolumeOrdered(const TetVertices& orderedA,
                                                                        const TetVertices& orderedB) {
  const VolumeFrame frame = volumeFrame(orderedA, orderedB);
  if (eitherCollapsed(frame)) return noVolume(orderedA, orderedB);
  return volumeFromCuttingPlanes(orderedA, orderedB, frame, planesOfCutting(frame.a, frame.b),
                                 planesOfCutting(frame.b, frame.a));
}

/// intersectionVolumeOrdered for two tetrahedra given in any vertex order.
__host__ __device__ inline IntersectionVolume intersectionVolume(const TetVertices& first,
                                                                 const TetVertices& second) {
  return intersectionVolumeOrdered(canonicalOrder(first), canonicalOrder(second));
}

}  // namespace vorx::narrow_phase
