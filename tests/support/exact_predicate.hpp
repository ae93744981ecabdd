#pragma once
// Ground truth beyond floating point: CGAL's exact predicates decide whether
// two tetrahedra (closed sets, given by float vertices) intersect.

#include <Eigen/Core>

namespace vorx::testing {

/// True when the four vertices lie in one plane (or closer): the exact
/// tests below take proper tetrahedra only.
bool isDegenerate(const Eigen::Vector3f* const* V);

/// True when the closed tetrahedra intersect, decided exactly for the given
/// float coordinates (touching counts as intersecting). Both must be proper.
bool exactlyIntersect(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B);

/// True when the exact answer does not change if B shrinks or grows about its
/// centroid by the factor `margin`: the pair is away from touching contact,
/// and every correct overlap test must give the exact answer on it. False
/// where a scaled B is degenerate.
bool isAwayFromContact(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B, float margin);

}  // namespace vorx::testing
