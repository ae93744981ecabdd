#pragma once
// The separating-axis test as it was before its tolerance became relative and
// before it ordered its vertices: an absolute tolerance of 2^-23 on
// unnormalised plane distances, faces classified in the caller's vertex order.
// Kept only to measure what the change fixed.

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace vorx::tools {

inline bool absoluteToleranceSat(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B) {
  constexpr float kEps = 1.1920929e-07f;
  static constexpr int kFaces[4][3] = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {0, 2, 1}};
  static constexpr int kEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  auto distance = [](const Eigen::Vector3f& v, const Eigen::Vector3f& p, const Eigen::Vector3f& n) {
    return n.x() * (v.x() - p.x()) + n.y() * (v.y() - p.y()) + n.z() * (v.z() - p.z());
  };
  auto separatingFace = [&](const Eigen::Vector3f* const* X, const Eigen::Vector3f* const* Y) {
    for (const auto& f : kFaces) {
      const Eigen::Vector3f n = (*X[f[1]] - *X[f[0]]).cross(*X[f[2]] - *X[f[0]]);
      bool outside = true;
      for (int i = 0; i < 4 && outside; ++i) outside = distance(*Y[i], *X[f[0]], n) >= -kEps;
      if (outside) return true;
    }
    return false;
  };
  auto side = [&](const Eigen::Vector3f* const* V, const Eigen::Vector3f& p, const Eigen::Vector3f& n) {
    int positive = 0;
    int negative = 0;
    for (int i = 0; i < 4; ++i) {
      const float d = distance(*V[i], p, n);
      positive += d > kEps;
      negative += d < -kEps;
      if (positive && negative) return 0;
    }
    return positive ? 1 : -1;
  };
  if (separatingFace(A, B) || separatingFace(B, A)) return false;
  for (const auto& ea : kEdges) {
    const Eigen::Vector3f edgeA = *A[ea[0]] - *A[ea[1]];
    for (const auto& eb : kEdges) {
      const Eigen::Vector3f n = edgeA.cross(*B[eb[0]] - *B[eb[1]]);
      const int sideA = side(A, *A[ea[1]], n);
      if (sideA == 0) continue;
      if (sideA * side(B, *A[ea[1]], n) < 0) return false;
    }
  }
  return true;
}

}  // namespace vorx::tools
