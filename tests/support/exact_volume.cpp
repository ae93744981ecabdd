/*
 * Computes the volume and centroid of the intersection of two tetrahedra exactly. B starts as one
 * piece and is clipped against each of A's four face planes in turn, each cut splitting the kept
 * part into tetrahedra. The pieces' volumes and first moments are summed in rationals and
 * converted to double once. A is reoriented first so that every face normal points outward, which
 * is what makes `cut`'s `n . (x - p) <= 0` side the inside of A.
 */
#include "exact_volume.hpp"

#include <CGAL/Exact_rational.h>

#include <array>
#include <utility>
#include <vector>

namespace vorx::testing {

namespace {

// Exact rationals throughout: float coordinates convert exactly, and every
// cut point, volume and moment below is exact.
using Q = CGAL::Exact_rational;

struct P {
  Q x, y, z;
};

P sub(const P& a, const P& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P cross(const P& a, const P& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Q dot(const P& a, const P& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

using Tet = std::array<P, 4>;

Q signedVolume6(const Tet& t) { return dot(sub(t[1], t[0]), cross(sub(t[2], t[0]), sub(t[3], t[0]))); }

Tet toTet(const Eigen::Vector3f* const* V) {
  Tet t;
  for (int k = 0; k < 4; ++k) t[k] = P{Q(V[k]->x()), Q(V[k]->y()), Q(V[k]->z())};
  return t;
}

/// The part of `t` on the side n . (x - p) <= 0 of a plane, as tetrahedra.
void cut(const Tet& t, const P& p, const P& n, std::vector<Tet>& out) {
  std::array<Q, 4> d;
  std::vector<int> in, off;
  for (int k = 0; k < 4; ++k) {
    // `d[k]` is the vertex's signed offset from the plane, scaled by the length of `n`. A vertex
    // exactly on the plane counts as inside.
    d[k] = dot(n, sub(t[k], p));
    (d[k] <= 0 ? in : off).push_back(k);
  }
  // Where the edge from an inner vertex a to an outer vertex b meets the plane.
  const auto at = [&](int a, int b) {
    // Since `d[a] <= 0 < d[b]`, the denominator is positive and `s` lies in `[0, 1)`. For example,
    // `d[a] = -1` and `d[b] = 3` give `s = 1/4`, a quarter of the way from `a` to `b`.
    const Q s = d[a] / (d[a] - d[b]);
    return P{t[a].x + (t[b].x - t[a].x) * s, t[a].y + (t[b].y - t[a].y) * s, t[a].z + (t[b].z - t[a].z) * s};
  };
  // With no vertex inside, the `default` branch keeps nothing of the piece.
  switch (in.size()) {
    case 4: out.push_back(t); break;
    case 1: out.push_back({t[in[0]], at(in[0], off[0]), at(in[0], off[1]), at(in[0], off[2])}); break;
    case 2: {
      // Two vertices in and two out: the kept part is a wedge with the two inner vertices and four
      // cut points, split into three tetrahedra.
      const P ac = at(in[0], off[0]), ad = at(in[0], off[1]), bc = at(in[1], off[0]), bd = at(in[1], off[1]);
      out.push_back({t[in[0]], ac, ad, bd});
      out.push_back({t[in[0]], ac, bd, bc});
      out.push_back({t[in[0]], bc, bd, t[in[1]]});
      break;
    }
    case 3: {
      // Three vertices in and one out: the kept part is a prism between the inner triangle and the
      // cut triangle, split into three tetrahedra.
      const P ad = at(in[0], off[0]), bd = at(in[1], off[0]), cd = at(in[2], off[0]);
      out.push_back({t[in[0]], t[in[1]], t[in[2]], cd});
      out.push_back({t[in[0]], t[in[1]], cd, bd});
      out.push_back({t[in[0]], bd, cd, ad});
      break;
    }
    default: break;
  }
}

}  // namespace

ExactIntersection exactIntersection(const Eigen::Vector3f* const* Avertices, const Eigen::Vector3f* const* Bvertices) {
  Tet a = toTet(Avertices);
  // Swapping two vertices flips the orientation. For a positively oriented A, each face in
  // `kFaces` has its opposite vertex on the negative side, so every normal points outward.
  if (signedVolume6(a) < 0) std::swap(a[1], a[2]);  // outward face normals below
  std::vector<Tet> pieces{toTet(Bvertices)};
  constexpr int kFaces[4][3] = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {0, 2, 1}};
  for (const auto& f : kFaces) {
    const P n = cross(sub(a[f[1]], a[f[0]]), sub(a[f[2]], a[f[0]]));
    std::vector<Tet> kept;
    for (const Tet& t : pieces) cut(t, a[f[0]], n, kept);
    pieces.swap(kept);
  }
  Q volume6 = 0, mx = 0, my = 0, mz = 0;
  for (const Tet& t : pieces) {
    // Cut pieces come out in either orientation, so only the magnitude counts.
    Q v = signedVolume6(t);
    if (v < 0) v = -v;
    volume6 += v;
    // A tetrahedron's centroid is its vertex sum over 4, so this moment is `6V * 4 * centroid`.
    // Dividing by `4 * volume6` recovers the centroid: one piece with `volume6 = 6` and x sum 4
    // gives `mx = 24` and x = 24 / 24 = 1.
    mx += v * (t[0].x + t[1].x + t[2].x + t[3].x);
    my += v * (t[0].y + t[1].y + t[2].y + t[3].y);
    mz += v * (t[0].z + t[1].z + t[2].z + t[3].z);
  }
  ExactIntersection result;
  result.volume = CGAL::to_double(volume6 / 6);
  // With an empty intersection the centroid is left at zero.
  if (volume6 > 0) {
    const Q scale = 4 * volume6;
    result.centroid =
        Eigen::Vector3d(CGAL::to_double(mx / scale), CGAL::to_double(my / scale), CGAL::to_double(mz / scale));
  }
  return result;
}

}  // namespace vorx::testing
