#pragma once
// GJK on two tetrahedra: searches the Minkowski difference A - B for the
// origin with a simplex of up to four points (newest first). Shared by the
// device test and host loops so that both take the same steps.
//
// Decisions are signs of dot products, which do not depend on the units of
// the mesh. The one threshold, on a search direction that degenerates to
// zero, is relative: the origin counts as lying on a simplex point when it is
// closer to it than kDegenerateRatio times the pair's span, and on a segment
// when the angle between the segment and the origin seen from its newest end
// is below kDegenerateRatio. Such an origin lies on (or within rounding of)
// the boundary of A - B: the tetrahedra touch, or nearly. GJK cannot tell
// which, so there the SAT decides, and touching means what it means for every
// test: no collision. The same holds where the final tetrahedron encloses
// the origin: the origin may lie on its boundary, so the SAT confirms, on the
// pair already in canonical order and with its span (satOverlap would only
// compute both again).

#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::narrow_phase {

/// Relative length below which a search direction is degenerate (2^-20).
inline constexpr float kDegenerateRatio = 9.5367432e-07f;
inline constexpr unsigned kGjkMaxIterations = 1000;

struct Simplex {
  float3 points[4];  // points[0] is the newest
  int size;
  float3 direction;
  /// The origin lies on the simplex feature the direction was built from.
  bool degenerate;
  /// Squared relative length below which a direction is degenerate.
  float degenerateRatioSq;
};

__host__ __device__ __forceinline__ bool sameDirection(const float3& u, const float3& w) { return dot(u, w) > 0.0f; }

/// The vertex of V with the largest projection on d (lower index on ties).
__host__ __device__ __forceinline__ float3 findFurthestPoint(const TetVertices& V, const float3& d) {
  float3 best = V.v[0];
  float bestProjection = dot(V.v[0], d);
  VORX_UNROLL
  for (int i = 1; i < 4; ++i) {
    const float projection = dot(V.v[i], d);
    if (projection > bestProjection) {
      best = V.v[i];
      bestProjection = projection;
    }
  }
  return best;
}

__host__ __device__ __forceinline__ float3 supportTetrahedron(const TetVertices& A, const TetVertices& B,
                                                              const float3& d) {
  return sub(findFurthestPoint(A, d), findFurthestPoint(B, neg(d)));
}

/// |u x w| <= ratio |u| |w|: w (nearly) parallel to u.
__host__ __device__ __forceinline__ bool nearlyParallel(const float3& uxw, float uSq, float wSq, float ratioSq) {
  return dot(uxw, uxw) <= ratioSq * uSq * wSq;
}

/// Direction towards the origin, perpendicular to the segment from a along
/// `edge` (which faces the origin).
__host__ __device__ __forceinline__ void towardsOriginFromSegment(Simplex& s, const float3& edge, const float3& ao) {
  const float3 edgeXao = cross(edge, ao);
  s.direction = cross(edgeXao, edge);
  s.degenerate = nearlyParallel(edgeXao, dot(edge, edge), dot(ao, ao), s.degenerateRatioSq);
}

/// Direction towards the origin from the point a alone.
__host__ __device__ __forceinline__ void towardsOriginFromPoint(Simplex& s, const float3& ao, float pairSpanSq) {
  s.size = 1;
  s.direction = ao;
  s.degenerate = dot(ao, ao) <= s.degenerateRatioSq * pairSpanSq;
}

/// Towards the origin from the segment a-b (simplex {a, b}), or from a alone.
__host__ __device__ __forceinline__ void line(Simplex& s, float pairSpanSq) {
  const float3 a = s.points[0];
  const float3 ab = sub(s.points[1], a);
  const float3 ao = neg(a);
  if (sameDirection(ab, ao)) {
    towardsOriginFromSegment(s, ab, ao);
  } else {
    towardsOriginFromPoint(s, ao, pairSpanSq);
  }
}

__host__ __device__ __forceinline__ void triangle(Simplex& s, float pairSpanSq) {
  const float3 a = s.points[0];
  const float3 b = s.points[1];
  const float3 c = s.points[2];
  const float3 ab = sub(b, a);
  const float3 ac = sub(c, a);
  const float3 ao = neg(a);
  const float3 abc = cross(ab, ac);
  const float abSq = dot(ab, ab);
  const float acSq = dot(ac, ac);

  // A collinear triangle has no normal to search along: go on from its longer edge.
  if (nearlyParallel(abc, abSq, acSq, s.degenerateRatioSq)) {
    if (acSq > abSq) s.points[1] = c;
    s.size = 2;
    line(s, pairSpanSq);
    return;
  }
  if (sameDirection(cross(abc, ac), ao)) {
    if (sameDirection(ac, ao)) {
      s.points[1] = c;
      s.size = 2;
      towardsOriginFromSegment(s, ac, ao);
    } else {
      s.size = 2;
      line(s, pairSpanSq);
    }
  } else if (sameDirection(cross(ab, abc), ao)) {
    s.size = 2;
    line(s, pairSpanSq);
  } else if (sameDirection(abc, ao)) {
    s.direction = abc;
    s.degenerate = false;
  } else {
    s.points[1] = c;
    s.points[2] = b;
    s.direction = neg(abc);
    s.degenerate = false;
  }
}

/// True when the tetrahedron simplex encloses the origin (boundary included);
/// otherwise continues from the face that faces the origin.
__host__ __device__ __forceinline__ bool tetrahedron(Simplex& s, float pairSpanSq) {
  const float3 a = s.points[0];
  const float3 b = s.points[1];
  const float3 c = s.points[2];
  const float3 d = s.points[3];
  const float3 ab = sub(b, a);
  const float3 ac = sub(c, a);
  const float3 ad = sub(d, a);
  const float3 ao = neg(a);
  const float3 abc = cross(ab, ac);
  const float3 acd = cross(ac, ad);
  const float3 adb = cross(ad, ab);

  // Later faces take precedence: adb over acd over abc.
  bool facesOrigin = false;
  if (sameDirection(abc, ao)) {
    facesOrigin = true;
  }
  if (sameDirection(acd, ao)) {
    s.points[1] = c;
    s.points[2] = d;
    facesOrigin = true;
  }
  if (sameDirection(adb, ao)) {
    s.points[1] = d;
    s.points[2] = b;
    facesOrigin = true;
  }
  if (!facesOrigin) return true;
  s.size = 3;
  triangle(s, pairSpanSq);
  return false;
}

__host__ __device__ __forceinline__ bool nextSimplex(Simplex& s, float pairSpanSq) {
  switch (s.size) {
    case 2: line(s, pairSpanSq); return false;
    case 3: triangle(s, pairSpanSq); return false;
    case 4: return tetrahedron(s, pairSpanSq);
    default: return false;
  }
}

/// GJK overlap test of two tetrahedra, at most `maxIterations` refinements.
__host__ __device__ __forceinline__ bool gjkOverlap(const TetVertices& inA, const TetVertices& inB,
                                                    unsigned maxIterations = kGjkMaxIterations,
                                                    float degenerateRatio = kDegenerateRatio) {
  const PairAtWorkingScale pair = canonicalAtWorkingScale(inA, inB);
  const TetVertices& A = pair.a;
  const TetVertices& B = pair.b;
  const float span = pair.span;
  const float pairSpanSq = span * span;

  Simplex s{};
  s.degenerateRatioSq = degenerateRatio * degenerateRatio;
  s.points[0] = supportTetrahedron(A, B, make_float3(1.0f, 0.0f, 0.0f));
  towardsOriginFromPoint(s, neg(s.points[0]), pairSpanSq);
  if (maxIterations == 0) return false;
  // The first support point is the origin: the SAT decides (see above).
  if (s.degenerate) return satOverlapAtWorkingScale<EdgeAxes::kAll>(pair);

  for (unsigned iteration = 0; iteration < maxIterations; ++iteration) {
    const float3 support = supportTetrahedron(A, B, s.direction);
    if (dot(support, s.direction) < 0.0f) return false;
    s.points[3] = s.points[2];
    s.points[2] = s.points[1];
    s.points[1] = s.points[0];
    s.points[0] = support;
    s.size = s.size < 4 ? s.size + 1 : 4;
    if (nextSimplex(s, pairSpanSq) || s.degenerate) return satOverlapAtWorkingScale<EdgeAxes::kAll>(pair);
  }
  return false;
}

}  // namespace vorx::narrow_phase
