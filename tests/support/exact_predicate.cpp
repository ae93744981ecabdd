/*
 * Answers the exact-predicate questions with CGAL's exact-predicates kernel. Float vertices become
 * kernel points; a `COPLANAR` orientation marks a flat tetrahedron, and `do_intersect` decides
 * whether two closed tetrahedra meet. `isAwayFromContact` scales B about its centroid in float by
 * `1 - margin` and `1 + margin`, then asks the exact test about each rounded copy. It calls the
 * pair away from contact only when both copies are proper and get the same answer.
 */
#include "exact_predicate.hpp"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <optional>

namespace vorx::testing {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Tetrahedron = Kernel::Tetrahedron_3;

Point toPoint(const Eigen::Vector3f& v) { return Point(v.x(), v.y(), v.z()); }

Tetrahedron toTetrahedron(const Eigen::Vector3f* const* V) {
  return Tetrahedron(toPoint(*V[0]), toPoint(*V[1]), toPoint(*V[2]), toPoint(*V[3]));
}

Eigen::Vector3f centroid(const Eigen::Vector3f* const* V) { return (*V[0] + *V[1] + *V[2] + *V[3]) * 0.25f; }

/// Whether A meets B scaled about its centroid by `factor`; nothing where the
/// scaled B is degenerate, which the exact test does not take.
std::optional<bool> intersectScaled(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B,
                                    float factor) {
  const Eigen::Vector3f c = centroid(B);
  Eigen::Vector3f scaled[4];
  const Eigen::Vector3f* pointers[4];
  for (int i = 0; i < 4; ++i) {
    // With `factor` 0.999, a vertex one unit from the centroid moves to 0.999 units; the result is
    // rounded to float before the exact test sees it.
    scaled[i] = c + (*B[i] - c) * factor;
    pointers[i] = &scaled[i];
  }
  if (isDegenerate(pointers)) return std::nullopt;
  return exactlyIntersect(A, pointers);
}

}  // namespace

bool isDegenerate(const Eigen::Vector3f* const* V) {
  return CGAL::orientation(toPoint(*V[0]), toPoint(*V[1]), toPoint(*V[2]), toPoint(*V[3])) == CGAL::COPLANAR;
}

bool exactlyIntersect(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B) {
  return CGAL::do_intersect(toTetrahedron(A), toTetrahedron(B));
}

bool isAwayFromContact(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B, float margin) {
  const std::optional<bool> shrunk = intersectScaled(A, B, 1.0f - margin);
  const std::optional<bool> grown = intersectScaled(A, B, 1.0f + margin);
  // A flat copy on either side gives `nullopt`, so such a pair counts as not away from contact.
  return shrunk && grown && *shrunk == *grown;
}

}  // namespace vorx::testing
