/*
 * Builds the list of seventeen scenes once, on first call, as names plus loader closures, so no
 * mesh is read until a loader runs. A loader reads two TetGen meshes, reads one and copies it for
 * B, or builds two single-tetrahedron meshes sharing a face; each returns A's and B's positions,
 * tetrahedra and placements as one tuple.
 */
#include "scenes/scene_registry.hpp"

#include <cfloat>
#include <cmath>

#include "utils/tetgen_loader.hpp"

namespace vorx::demo {

namespace {

using utils::TransformData;

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Scale is always one; rotation defaults to none.
TransformData placed(const Eigen::Vector3f& position, const Eigen::Vector3f& rotation = Eigen::Vector3f::Zero()) {
  return TransformData{position, Eigen::Vector3f::Ones(), rotation};
}

const TransformData kOrigin = placed({0, 0, 0});
const TransformData kLeft = placed({-0.5f, 0, 0}, {0, kHalfPi, 0});
const TransformData kRight = placed({0.5f, 0, 0}, {0, kPi, 0});
const TransformData kDown = placed({0, -0.1f, 0});

/// Two meshes from their own files.
std::function<SceneMeshes()> twoMeshes(std::string nodeA, std::string eleA, TransformData placeA, std::string nodeB,
                                       std::string eleB, TransformData placeB) {
  // The closure captures copies of the paths and placements, so it stays valid after buildRegistry
  // returns.
  return [=] {
    SceneMeshes meshes;
    auto& [positionsA, tetsA, transformA, positionsB, tetsB, transformB] = meshes;
    utils::loadTetGenMesh(nodeA, eleA, positionsA, tetsA, true);
    utils::loadTetGenMesh(nodeB, eleB, positionsB, tetsB, true);
    transformA = placeA;
    transformB = placeB;
    return meshes;
  };
}

/// One mesh, read once, used for A and for an independent copy B.
std::function<SceneMeshes()> meshAndCopy(std::string base, TransformData placeA, TransformData placeB) {
  return [=] {
    SceneMeshes meshes;
    auto& [positionsA, tetsA, transformA, positionsB, tetsB, transformB] = meshes;
    utils::loadTetGenMesh(base + ".node", base + ".ele", positionsA, tetsA, true);
    // B gets its own copy of positions and tetrahedra, so the two meshes can change independently.
    positionsB = positionsA;
    tetsB = tetsA;
    transformA = placeA;
    transformB = placeB;
    return meshes;
  };
}

/// Built-in tetrahedra that rest on a shared face: TB sits on TA's face
/// (0,0,0), (0,1,1), (1,0,1), whose normal is (1,1,-1).
std::function<SceneMeshes()> contact(TransformData placeB) {
  return [=] {
    const Positions ta = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const Positions tb = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    const Tetrahedra single = {Vector4u(0, 1, 2, 3)};
    return SceneMeshes{ta, single, kOrigin, tb, single, placeB};
  };
}

/// B moved by one machine epsilon along the shared face's normal: into A for
/// a negative sign, away from it for a positive one.
TransformData shiftedAlongContactNormal(float sign) {
  // Dividing by sqrt(3) makes (e, e, -e) the unit normal times FLT_EPSILON: for sign -1 each
  // component is about -6.9e-8 in size and the shift's length is FLT_EPSILON.
  const float e = (1.0f / std::sqrt(3.0f)) * (sign * FLT_EPSILON);
  return placed({e, e, -e});
}

SceneEntry still(std::string name, std::function<SceneMeshes()> loader) {
  // Still scenes have no frames and no animation folder.
  return SceneEntry{std::move(name), std::move(loader), false, 0, ""};
}

std::vector<SceneEntry> buildRegistry() {
  const std::string model = "assets/model/";
  const std::string armadillos = "assets/animations/pass_through_armadillos";
  const std::string giraffes = "assets/animations/giraffes";
  std::vector<SceneEntry> scenes;
  // Animated scenes load the nodes of frame 00001 here; frameCount and the folder describe the
  // remaining frames.
  scenes.push_back({"Pass Through Armadillos",
                    twoMeshes(armadillos + "/A00001.node", armadillos + "/A.ele", kOrigin, armadillos + "/B00001.node",
                              armadillos + "/B.ele", kDown),
                    true, 160, armadillos});
  scenes.push_back({"Giraffe Animation",
                    twoMeshes(giraffes + "/A00001.node", giraffes + "/giraffe.ele", kOrigin, giraffes + "/B00001.node",
                              giraffes + "/giraffe.ele", kDown),
                    true, 170, giraffes + "/"});
  scenes.push_back(still("Giraffes", meshAndCopy(model + "giraffe.1", placed({0.5f, 0, 0}),
                                                 placed({1.1f, 0, 0}, {0.436f, kPi, 0}))));
  scenes.push_back(still("Armadillos", meshAndCopy(model + "armadillo_4k", kLeft, kRight)));
  // The four ftet and six tgen variants each load their own files under assets/model/ and share
  // kLeft and kRight.
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "Armadillo_ftet_" + std::to_string(i);
    scenes.push_back(still("Armadillos_ftet_" + std::to_string(i) + ",default", meshAndCopy(model + name, kLeft, kRight)));
  }
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "Armadillo_tgen_" + std::to_string(i);
    scenes.push_back(still("Armadillos_tgen_" + std::to_string(i) + ",default", meshAndCopy(model + name, kLeft, kRight)));
  }
  // The three contact scenes differ only in B's placement: exactly on A's face, one epsilon into
  // A, and one epsilon away.
  scenes.push_back(still("Contact resting", contact(kOrigin)));
  scenes.push_back(still("Contact colliding", contact(shiftedAlongContactNormal(-1.0f))));
  scenes.push_back(still("Contact separating", contact(shiftedAlongContactNormal(+1.0f))));
  return scenes;
}

}  // namespace

const std::vector<SceneEntry>& sceneRegistry() {
  // A function-local static, so the registry is built once and every caller gets the same vector.
  static const std::vector<SceneEntry> registry = buildRegistry();
  return registry;
}

}  // namespace vorx::demo
