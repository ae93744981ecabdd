#pragma once
// What the draw pass draws: meshes grouped under a model matrix, and the light.

#include <Eigen/Core>
#include <vector>

namespace vorx::rendering {

class RenderMesh;

struct RenderScene {
  struct Group {
    const Eigen::Matrix4f* model;
    std::vector<RenderMesh*> meshes;
  };
  std::vector<Group> groups;
  /// The "DirectionalLight" block: colour (r, g, b, a), direction (x, y, z, 0),
  /// ambient share, and three floats of padding, set so that no undefined
  /// bytes reach the GPU.
  float light[12] = {1, 1, 1, 1, 0, -1, -1, 0, 0.5f, 0, 0, 0};
};

}  // namespace vorx::rendering
