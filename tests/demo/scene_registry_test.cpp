// The demo's scene list: names and order, placements, the built-in contact
// tetrahedra, and what the loaders make of their files.

#include <gtest/gtest.h>

#include <cfloat>

#include "scenes/scene_registry.hpp"
#include "temporary_directory.hpp"

namespace vorx::testing {
namespace {

using demo::sceneRegistry;
using demo::SceneMeshes;

// Checks the demo's scene list and what its loaders return. Each registry entry has a name, an
// animated flag, a frame count, an animation folder and a loader. The loader returns SceneMeshes:
// positions, tetrahedra and transform of A, then the same three of B. Contact scenes build their
// tetrahedra in code. Still scenes read one .node and .ele pair under assets/model relative to the
// working directory, so the tests switch into a temporary directory holding small files first.
TEST(SceneRegistry, ListsTheSeventeenScenesInOrder) {
  const std::vector<std::string> expected = {"Pass Through Armadillos",   "Giraffe Animation",
                                             "Giraffes",                  "Armadillos",
                                             "Armadillos_ftet_1,default", "Armadillos_ftet_2,default",
                                             "Armadillos_ftet_3,default", "Armadillos_ftet_4,default",
                                             "Armadillos_tgen_1,default", "Armadillos_tgen_2,default",
                                             "Armadillos_tgen_3,default", "Armadillos_tgen_4,default",
                                             "Armadillos_tgen_5,default", "Armadillos_tgen_6,default",
                                             "Contact resting",           "Contact colliding",
                                             "Contact separating"};
  std::vector<std::string> names;
  for (const auto& scene : sceneRegistry()) names.push_back(scene.name);
  EXPECT_EQ(names, expected);
  const auto& scenes = sceneRegistry();
  EXPECT_TRUE(scenes[0].animated);
  // Only the first two scenes animate: 160 frames from a folder without a trailing slash and 170
  // from one with it.
  EXPECT_EQ(scenes[0].frameCount, 160);
  EXPECT_EQ(scenes[0].animationFolder, "assets/animations/pass_through_armadillos");
  EXPECT_EQ(scenes[1].frameCount, 170);
  EXPECT_EQ(scenes[1].animationFolder, "assets/animations/giraffes/");
  for (std::size_t i = 2; i < scenes.size(); ++i) {
    EXPECT_FALSE(scenes[i].animated) << scenes[i].name;
    EXPECT_EQ(scenes[i].frameCount, 0);
  }
}

TEST(SceneRegistry, ContactScenesTouchOrShiftByOneEpsilon) {
  const auto& scenes = sceneRegistry();
  const SceneMeshes resting = scenes[14].loader();
  const SceneMeshes colliding = scenes[15].loader();
  const SceneMeshes separating = scenes[16].loader();
  EXPECT_EQ(std::get<0>(resting)[3], Eigen::Vector3f(0, 1, 1)) << "TA";
  EXPECT_EQ(std::get<3>(resting)[3], Eigen::Vector3f(1, 1, 0)) << "TB";
  EXPECT_EQ(std::get<5>(resting).position, Eigen::Vector3f::Zero());
  // FLT_EPSILON ≈ 1.19e-7 divided by √3 ≈ 1.732 gives 6.88e-8, negated; the shift (e, e, -e)
  // therefore has a length of one FLT_EPSILON.
  const float e = (1.0f / std::sqrt(3.0f)) * -FLT_EPSILON;
  EXPECT_EQ(std::get<5>(colliding).position, Eigen::Vector3f(e, e, -e));
  EXPECT_NEAR(std::get<5>(colliding).position.x(), -6.88e-8f, 0.01e-8f);
  // Separating shifts B by the same amount the other way.
  EXPECT_EQ(std::get<5>(separating).position, -std::get<5>(colliding).position);
}

// Writes a tiny mesh under every name the still scenes read, then loads them.
TEST(SceneRegistry, StillScenesReadTheirMeshOnceAndCopyIt) {
  TemporaryDirectory dir;
  // Header: four vertices in three dimensions, no attributes, no markers, followed by a unit
  // corner tetrahedron; the .ele holds that one tetrahedron with four corners.
  const std::string node = "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n";
  const std::string ele = "1 4 0\n0 0 1 2 3\n";
  std::vector<std::string> bases = {"giraffe.1", "armadillo_4k"};
  // Two bases, then four plus six numbered ones: twelve names for scenes 2 to 13, so scene i reads
  // bases[i - 2].
  for (int i = 1; i <= 4; ++i) bases.push_back("Armadillo_ftet_" + std::to_string(i));
  for (int i = 1; i <= 6; ++i) bases.push_back("Armadillo_tgen_" + std::to_string(i));
  for (const std::string& base : bases) {
    dir.write("assets/model/" + base + ".node", node);
    dir.write("assets/model/" + base + ".ele", ele);
  }
  // Entering the directory lets the loaders' relative asset paths find these files.
  dir.enter();
  const auto& scenes = sceneRegistry();
  for (std::size_t i = 2; i < 14; ++i) {
    ::testing::internal::CaptureStdout();
    SceneMeshes meshes = scenes[i].loader();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    auto& [positionsA, tetsA, transformA, positionsB, tetsB, transformB] = meshes;
    ASSERT_EQ(positionsA.size(), 4u) << scenes[i].name;
    EXPECT_EQ(positionsB, positionsA) << scenes[i].name;
    EXPECT_EQ(tetsB, tetsA) << scenes[i].name;
    // Changing B after loading must leave A alone, so B holds its own copy of the positions.
    positionsB[0].x() = 42.0f;
    EXPECT_EQ(positionsA[0].x(), 0.0f) << "B is a copy";
    // Position 0 means the output starts with this line.
    EXPECT_EQ(printed.find("Loading file: assets/model/" + bases[i - 2] + ".node\n"), 0u) << printed;
    // Scene 2 is left out here; the others place A and B half a unit either side of the origin,
    // turned a quarter turn and a half turn about y.
    if (i >= 3) {
      EXPECT_EQ(transformA.position, Eigen::Vector3f(-0.5f, 0, 0)) << scenes[i].name;
      EXPECT_EQ(transformA.rotation, Eigen::Vector3f(0, 1.5707964f, 0));
      EXPECT_EQ(transformB.position, Eigen::Vector3f(0.5f, 0, 0));
      EXPECT_EQ(transformB.rotation, Eigen::Vector3f(0, 3.1415927f, 0));
    }
  }
}

TEST(SceneRegistry, AnimatedScenesStartFromFrameOneAndMissingFilesGiveEmptyMeshes) {
  TemporaryDirectory dir;
  const std::string folder = "assets/animations/pass_through_armadillos/";
  // Frames count from 00001, and one .ele per mesh serves every frame; B's first vertex sits at x
  // = 5.
  dir.write(folder + "A00001.node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n");
  dir.write(folder + "B00001.node", "4 3 0 0\n0 5 0 0\n1 6 0 0\n2 5 1 0\n3 5 0 1\n");
  dir.write(folder + "A.ele", "1 4 0\n0 0 1 2 3\n");
  dir.write(folder + "B.ele", "1 4 0\n0 0 1 2 3\n");
  dir.enter();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // No files exist for scene 1's folder, so its loader meets missing files and must return empty
  // meshes.
  const SceneMeshes walking = sceneRegistry()[0].loader();
  const SceneMeshes giraffes = sceneRegistry()[1].loader();
  ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::get<3>(walking)[0], Eigen::Vector3f(5, 0, 0));
  EXPECT_EQ(std::get<5>(walking).position, Eigen::Vector3f(0, -0.1f, 0));
  EXPECT_TRUE(std::get<0>(giraffes).empty());
  EXPECT_TRUE(std::get<1>(giraffes).empty());
  // The error names scene 1's first frame file, A00001.
  EXPECT_NE(errors.find("Can't open file: assets/animations/giraffes/A00001.node"), std::string::npos) << errors;
}

}  // namespace
}  // namespace vorx::testing
