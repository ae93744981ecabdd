/*
 * Builds a mesh's 4x4 model matrix from its position, scale and rotations, and carries vertex
 * lists into world space with such a matrix.
 */
#include "utils/model_matrix.hpp"

#include <Eigen/Geometry>

namespace vorx::utils {

Eigen::Matrix4f modelMatrix(const TransformData& transform) {
  Eigen::Affine3f matrix = Eigen::Affine3f::Identity();
  matrix.scale(transform.scale);
  matrix.translate(transform.position);
  matrix.rotate(Eigen::AngleAxisf(transform.rotation.x(), Eigen::Vector3f::UnitX()));
  matrix.rotate(Eigen::AngleAxisf(transform.rotation.y(), Eigen::Vector3f::UnitY()));
  matrix.rotate(Eigen::AngleAxisf(transform.rotation.z(), Eigen::Vector3f::UnitZ()));
  return matrix.matrix();
}

void toWorld(const Eigen::Matrix4f& matrix, const std::vector<Eigen::Vector3f>& model,
             std::vector<Eigen::Vector3f>& world) {
  world.clear();
  world.reserve(model.size());
  // homogeneous() appends w = 1, and head<3>() keeps x, y and z without dividing by w, which stays
  // 1 under this affine matrix.
  for (const Eigen::Vector3f& v : model) world.push_back((matrix * v.homogeneous()).head<3>());
}

}  // namespace vorx::utils
