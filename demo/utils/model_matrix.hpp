#pragma once
// A mesh's model matrix, and its vertices carried into world space with it.

#include <Eigen/Core>
#include <vector>

#include "utils/transform_data.hpp"

namespace vorx::utils {

/// S(scale) * T(position) * Rx * Ry * Rz, column-major: a vertex v goes to
/// scale * (Rx Ry Rz v + position), so the scale applies to the position too.
Eigen::Matrix4f modelMatrix(const TransformData& transform);

/// Replaces `world` with every vertex of `model` multiplied by `matrix`.
void toWorld(const Eigen::Matrix4f& matrix, const std::vector<Eigen::Vector3f>& model,
             std::vector<Eigen::Vector3f>& world);

}  // namespace vorx::utils
