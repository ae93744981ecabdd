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
// products of an edge of each, the SAT's candidate axes. For each unit axis n
// the overlap of the projections gives two moves: B by +n (max_A - min_B) or
// by -n (max_B - min_A); the least of all is the answer. Axes shorter than
// kDirectionlessAxis of the pair's size squared (a collapsed face, parallel
// edges) have no direction worth the name and are skipped.
//
// Intersection volume. B is clipped by A's four face planes, each cut
// splitting a tetrahedron into at most three on the inner side, depth first
// over an explicit stack: at most 81 pieces, never more than 13 held at once.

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

__host__ __device__ __forceinline__ void projectionRange(const TetVertices& V, const float3& n, float& lo,
                                                         float& hi) {
  lo = dot(V.v[0], n);
  hi = lo;
  VORX_UNROLL
  for (int k = 1; k < 4; ++k) {
    const float p = dot(V.v[k], n);
    lo = minf(lo, p);
    hi = maxf(hi, p);
  }
}

/// Offers axis `axis` (any length) to the running minimum.
__host__ __device__ __forceinline__ void offerAxis(const TetVertices& A, const TetVertices& B, const float3& axis,
                                                   float minLengthSq, LeastTranslation& best) {
  const float lengthSq = dot(axis, axis);
  if (!(lengthSq > minLengthSq)) return;
  const float inverse = 1.0f / sqrtf(lengthSq);
  const float3 n = make_float3(axis.x * inverse, axis.y * inverse, axis.z * inverse);
  float loA, hiA, loB, hiB;
  projectionRange(A, n, loA, hiA);
  projectionRange(B, n, loB, hiB);
  const float pushAlong = hiA - loB;    // B moved along +n
  const float pushAgainst = hiB - loA;  // B moved along -n
  if (pushAlong <= pushAgainst) {
    if (pushAlong < best.depth) best = LeastTranslation{n, pushAlong};
  } else if (pushAgainst < best.depth) {
    best = LeastTranslation{neg(n), pushAgainst};
  }
}

/// The minimum translation of B out of A, for a pair whose vertices are given
/// in any order (see the file comment).
__host__ __device__ inline LeastTranslation leastTranslation(const TetVertices& first, const TetVertices& second) {
  const TetVertices orderedA = canonicalOrder(first);
  const TetVertices orderedB = canonicalOrder(second);
  const float span = pairSpan(orderedA, orderedB);
  const int shift = workingScaleShift(span);
  const PairAtWorkingScale pair = atWorkingScale(orderedA, orderedB, span);
  const float size = kDirectionlessAxis * pair.span * pair.span;
  const float minLengthSq = size * size;

  LeastTranslation best{make_float3(0.0f, 0.0f, 0.0f), kLargestFloat};
  forEachIndex<4>([&](auto face) VORX_INLINE_LAMBDA {
    constexpr int kFace = decltype(face)::value;
    offerAxis(pair.a, pair.b, faceNormal<kFace>(pair.a), minLengthSq, best);
    offerAxis(pair.a, pair.b, faceNormal<kFace>(pair.b), minLengthSq, best);
  });
  anyEdgePairAxis(pair.a, pair.b, [&](auto, const float3&, const float3& axis, const float3&, const float3&)
                                      VORX_INLINE_LAMBDA {
                                        offerAxis(pair.a, pair.b, axis, minLengthSq, best);
                                        return false;
                                      });
  if (best.depth == kLargestFloat) return LeastTranslation{make_float3(0.0f, 0.0f, 0.0f), 0.0f};
  best.depth = maxf(best.depth, 0.0f);
  if (shift != 0) best.depth = ldexpf(best.depth, -shift);
  return best;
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

/// A piece of B on its way through A's planes: the planes before `plane` have cut it.
struct ClipPiece {
  TetVertices tet;
  int plane;
};

/// Cuts `piece` by the plane (p, n), keeping the side n . (x - p) <= 0, and
/// pushes the kept tetrahedra (0 to 3) for the next plane.
__host__ __device__ inline void cutPiece(const ClipPiece& piece, const float3& p, const float3& n,
                                         ClipPiece* stack, int& top) {
  float d[4];
  int inside[4];
  int outside[4];
  int numInside = 0;
  int numOutside = 0;
  for (int k = 0; k < 4; ++k) {
    d[k] = planeDistance(piece.tet.v[k], p, n);
    if (d[k] <= 0.0f) {
      inside[numInside++] = k;
    } else {
      outside[numOutside++] = k;
    }
  }
  const int next = piece.plane + 1;
  const TetVertices& V = piece.tet;
  // The point where the edge from inside vertex a to outside vertex b meets the plane.
  auto cut = [&](int a, int b) { return lerp(V.v[a], V.v[b], d[a] / (d[a] - d[b])); };
  if (numInside == 4) {
    stack[top++] = ClipPiece{V, next};
  } else if (numInside == 1) {
    const int a = inside[0];
    stack[top++] = ClipPiece{TetVertices{{V.v[a], cut(a, outside[0]), cut(a, outside[1]), cut(a, outside[2])}}, next};
  } else if (numInside == 2) {
    // A prism with triangles (a, ac, ad) and (b, bc, bd).
    const int a = inside[0], b = inside[1], c = outside[0], e = outside[1];
    const float3 ac = cut(a, c), ad = cut(a, e), bc = cut(b, c), bd = cut(b, e);
    stack[top++] = ClipPiece{TetVertices{{V.v[a], ac, ad, bd}}, next};
    stack[top++] = ClipPiece{TetVertices{{V.v[a], ac, bd, bc}}, next};
    stack[top++] = ClipPiece{TetVertices{{V.v[a], bc, bd, V.v[b]}}, next};
  } else if (numInside == 3) {
    // A prism with triangles (a, b, c) and (ad, bd, cd).
    const int a = inside[0], b = inside[1], c = inside[2], e = outside[0];
    const float3 ad = cut(a, e), bd = cut(b, e), cd = cut(c, e);
    stack[top++] = ClipPiece{TetVertices{{V.v[a], V.v[b], V.v[c], cd}}, next};
    stack[top++] = ClipPiece{TetVertices{{V.v[a], V.v[b], cd, bd}}, next};
    stack[top++] = ClipPiece{TetVertices{{V.v[a], bd, cd, ad}}, next};
  }
}

/// The volume and centroid of the intersection of two tetrahedra given in
/// any vertex order. Where the volume is 0 (a collapsed tetrahedron, touching
/// pairs), the centroid is the midpoint of their centroids.
__host__ __device__ inline IntersectionVolume intersectionVolume(const TetVertices& first,
                                                                 const TetVertices& second) {
  const TetVertices orderedA = canonicalOrder(first);
  const TetVertices orderedB = canonicalOrder(second);
  // Relative to A's first vertex, so that far from the origin the cuts keep
  // their digits, and at working scale, so that volumes neither underflow
  // nor overflow.
  const float3 origin = orderedA.v[0];
  const int shift = workingScaleShift(pairSpan(orderedA, orderedB));
  TetVertices A = orderedA;
  TetVertices B = orderedB;
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) {
    A.v[k] = scaledByPowerOfTwo(sub(A.v[k], origin), shift);
    B.v[k] = scaledByPowerOfTwo(sub(B.v[k], origin), shift);
  }
  constexpr int kStackSize = 16;  // 1 + 3 per plane, less the one taken: 13 at most
  ClipPiece stack[kStackSize];
  int top = 0;
  stack[top++] = ClipPiece{B, 0};
  float volume = 0.0f;
  float3 moment = make_float3(0.0f, 0.0f, 0.0f);
  const bool flat = !(orientation(A) > 0.0f);
  while (top > 0 && !flat) {
    const ClipPiece piece = stack[--top];
    if (piece.plane == 4) {
      const float v = unsignedVolume(piece.tet);
      const float3 c = centroidOf(piece.tet);
      volume += v;
      moment = add(moment, make_float3(c.x * v, c.y * v, c.z * v));
      continue;
    }
    float3 n;
    int base;
    switch (piece.plane) {
      case 0: n = faceNormal<0>(A), base = faceOfTetrahedron(0).base; break;
      case 1: n = faceNormal<1>(A), base = faceOfTetrahedron(1).base; break;
      case 2: n = faceNormal<2>(A), base = faceOfTetrahedron(2).base; break;
      default: n = faceNormal<3>(A), base = faceOfTetrahedron(3).base; break;
    }
    cutPiece(piece, A.v[base], n, stack, top);
  }
  if (!(volume > 0.0f)) {
    const float3 a = centroidOf(orderedA);
    const float3 b = centroidOf(orderedB);
    return IntersectionVolume{0.0f, make_float3(0.5f * a.x + 0.5f * b.x, 0.5f * a.y + 0.5f * b.y,
                                                0.5f * a.z + 0.5f * b.z)};
  }
  const float inverse = 1.0f / volume;
  const float3 centroid = make_float3(moment.x * inverse, moment.y * inverse, moment.z * inverse);
  return IntersectionVolume{ldexpf(volume, -3 * shift), add(origin, scaledByPowerOfTwo(centroid, -shift))};
}

}  // namespace vorx::narrow_phase
