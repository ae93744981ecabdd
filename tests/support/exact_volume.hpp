#pragma once
// The intersection of two tetrahedra clipped in CGAL's exact rationals: B
// cut by A's four face planes, every cut point exact, its volume and
// centroid rounded to double only at the end.

#include <Eigen/Core>

namespace vorx::testing {

struct ExactIntersection {
  double volume = 0.0;
  Eigen::Vector3d centroid = Eigen::Vector3d::Zero();  ///< meaningful where volume > 0
};

/// Both tetrahedra must be proper (not flat).
ExactIntersection exactIntersection(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B);

}  // namespace vorx::testing
