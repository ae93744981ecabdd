#pragma once

#include <Eigen/Core>

namespace vorx::utils {

/// Where a mesh stands in a scene: position, scale, and rotation in radians
/// about x, y and z.
struct TransformData {
  Eigen::Vector3f position = Eigen::Vector3f::Zero();
  Eigen::Vector3f scale = Eigen::Vector3f::Ones();
  Eigen::Vector3f rotation = Eigen::Vector3f::Zero();
};

}  // namespace vorx::utils
