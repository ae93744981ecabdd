#pragma once
// The demo's scenes: how each obtains its two meshes, where it places them,
// and whether it plays an animation.

#include <Eigen/Core>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "utils/transform_data.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::demo {

using Positions = std::vector<Eigen::Vector3f>;
using Tetrahedra = std::vector<Vector4u>;

/// The two meshes of a scene and their placements: A, then B.
using SceneMeshes = std::tuple<Positions, Tetrahedra, utils::TransformData, Positions, Tetrahedra, utils::TransformData>;

struct SceneEntry {
  std::string name;                    ///< shown in the scene selector and written into benchmark files
  std::function<SceneMeshes()> loader;  ///< reads or builds the meshes; called once per scene
  bool animated;
  int frameCount;                      ///< frames of the animation; 0 for still scenes
  std::string animationFolder;         ///< holds A00001.node ...; empty for still scenes
};

/// The seventeen scenes, in the order the selector lists them. Paths are
/// relative to the working directory.
const std::vector<SceneEntry>& sceneRegistry();

}  // namespace vorx::demo
