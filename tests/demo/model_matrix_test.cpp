// Model matrices: scale applies to the position too, rotations compose as
// Rx * Ry * Rz, and world positions follow the matrix.

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "utils/model_matrix.hpp"

namespace vorx::testing {
namespace {

using utils::modelMatrix;
using utils::TransformData;

constexpr float kHalfPi = 1.5707964f;

Eigen::Vector3f apply(const TransformData& transform, const Eigen::Vector3f& v) {
  return (modelMatrix(transform) * v.homogeneous()).head<3>();
}

TEST(ModelMatrix, IdentityByDefault) { EXPECT_TRUE(modelMatrix(TransformData{}).isIdentity()); }

TEST(ModelMatrix, ScalesThePositionToo) {
  const TransformData transform{{1, 0, -2}, {2, 3, 4}, {0, 0, 0}};
  EXPECT_TRUE(apply(transform, {0, 0, 0}).isApprox(Eigen::Vector3f(2, 0, -8)));
  EXPECT_TRUE(apply(transform, {1, 1, 1}).isApprox(Eigen::Vector3f(4, 3, -4)));
}

TEST(ModelMatrix, RotatesAboutZFirstThenYThenX) {
  // Rz turns x into y, Ry leaves y, Rx turns y into z.
  const TransformData transform{{0, 0, 0}, {1, 1, 1}, {kHalfPi, kHalfPi, kHalfPi}};
  EXPECT_TRUE(apply(transform, {1, 0, 0}).isApprox(Eigen::Vector3f(0, 0, 1), 1e-6f));
  EXPECT_TRUE(apply(transform, {0, 0, 1}).isApprox(Eigen::Vector3f(1, 0, 0), 1e-6f));
}

TEST(ModelMatrix, WorldPositionsReplaceTheOldOnes) {
  const TransformData transform{{0.5f, 0, 0}, {1, 1, 1}, {0, 0, 0}};
  std::vector<Eigen::Vector3f> world(5, Eigen::Vector3f::Zero());
  utils::toWorld(modelMatrix(transform), {{0, 0, 0}, {1, 2, 3}}, world);
  ASSERT_EQ(world.size(), 2u);
  EXPECT_TRUE(world[1].isApprox(Eigen::Vector3f(1.5f, 2, 3)));
}

}  // namespace
}  // namespace vorx::testing
