#include "exact_predicate.hpp"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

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

bool intersectScaled(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B, float factor) {
  const Eigen::Vector3f c = centroid(B);
  Eigen::Vector3f scaled[4];
  const Eigen::Vector3f* pointers[4];
  for (int i = 0; i < 4; ++i) {
    scaled[i] = c + (*B[i] - c) * factor;
    pointers[i] = &scaled[i];
  }
  return exactlyIntersect(A, pointers);
}

}  // namespace

bool exactlyIntersect(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B) {
  return CGAL::do_intersect(toTetrahedron(A), toTetrahedron(B));
}

bool isAwayFromContact(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B, float margin) {
  return intersectScaled(A, B, 1.0f - margin) == intersectScaled(A, B, 1.0f + margin);
}

}  // namespace vorx::testing
