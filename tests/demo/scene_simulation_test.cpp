// A scene's simulation without a window: transforms, rotation of B, frame
// stepping, queries by every method against the CPU reference, refusals,
// benchmarks and their files, and scenes that keep their own state.

#include <gtest/gtest.h>

#include <fstream>

#include "logic/scene_simulation.hpp"
#include "temporary_directory.hpp"

namespace vorx::testing {
namespace {

using namespace vorx::demo;

/// n unit-ish tetrahedra along x, every `spacing`: a strip of a mesh.
void strip(int n, float spacing, float y, Positions& positions, Tetrahedra& tets) {
  // Runs a scene's simulation without a window. Each test builds a SceneEntry whose loader lays
  // out two strips of separate tetrahedra, then constructs SceneSimulation from it and calls
  // initLibrary. update(dt) advances rotation, animation frames and benchmarks, and it runs a
  // collision query when checkCollision is set, an animation plays or a benchmark runs. It reports
  // whether it queried. A query leaves collidingA and, per mesh, highlight lists of twelve
  // triangle indices per colliding tetrahedron.
  for (int i = 0; i < n; ++i) {
    // Tetrahedron i uses vertices 4i to 4i + 3, appended after whatever the vector already holds.
    const auto base = static_cast<unsigned>(positions.size());
    // Each tetrahedron spans one unit of x and they start 1.5 apart, so neighbours in a strip
    // leave a 0.5 gap.
    const float x = spacing * static_cast<float>(i);
    positions.insert(positions.end(), {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x, y, 1}});
    tets.push_back(Vector4u(base, base + 1, base + 2, base + 3));
  }
}

/// Two strips; B lies 0.5 above A, so that neighbouring tetrahedra overlap.
SceneEntry stripScene(std::string name, int n, std::string folder = "", int frames = 0) {
  auto loader = [n] {
    SceneMeshes meshes;
    auto& [pa, ta, xa, pb, tb, xb] = meshes;
    strip(n, 1.5f, 0.0f, pa, ta);
    strip(n, 1.5f, 0.5f, pb, tb);
    // B's tetrahedron i spans x from 1.5i + 0.25 to 1.5i + 1.25 at heights from 0.5. It overlaps
    // A's tetrahedron i only, since A's next one begins at 1.5i + 1.5, so n tetrahedra collide per
    // mesh.
    xb.position = Eigen::Vector3f(0.25f, 0, 0);
    return meshes;
  };
  return SceneEntry{std::move(name), loader, frames > 0, frames, std::move(folder)};
}

std::vector<int> flags(const std::vector<std::uint32_t>& triangles) {
  std::vector<int> tets;
  for (std::size_t i = 0; i < triangles.size(); i += 12) tets.push_back(static_cast<int>(triangles[i]) / 4);
  return tets;
}

SceneSimulation ready(const SceneEntry& entry) {
  SceneSimulation simulation(entry);
  simulation.initLibrary();
  return simulation;
}

TEST(SceneSimulation, StartsWithAValidBlockSizeAndQueriesOnRequestOnly) {
  SceneSimulation simulation(stripScene("strips", 20));
  simulation.initLibrary();
  EXPECT_EQ(simulation.settings.blockSize, 128u);
  EXPECT_FALSE(simulation.update(1.0f / 30).queried);
  simulation.checkCollision = true;
  EXPECT_TRUE(simulation.update(1.0f / 30).queried);
  // The request is cleared by the query it triggers, so each check runs once.
  EXPECT_FALSE(simulation.checkCollision);
  EXPECT_GT(simulation.collidingA, 0);
  // Twelve triangle indices, four faces of three, for each colliding tetrahedron.
  EXPECT_EQ(simulation.collidingTrianglesA.size(), 12u * simulation.collidingA);
  EXPECT_FALSE(simulation.update(1.0f / 30).queried) << "the highlight stays until the next query";
}

TEST(SceneSimulation, EveryMethodHighlightsWhatTheCpuReferenceFinds) {
  SceneSimulation simulation(stripScene("strips", 40));
  simulation.initLibrary();
  simulation.settings.method = kMethodCpu;
  simulation.checkCollision = true;
  simulation.update(1.0f / 30);
  const std::vector<std::uint32_t> expectedA = simulation.collidingTrianglesA;
  const std::vector<std::uint32_t> expectedB = simulation.collidingTrianglesB;
  ASSERT_FALSE(expectedA.empty());
  EXPECT_EQ(simulation.deviceTime, 0.0f) << "the CPU reference has no device time";
  // Each of the other method ids is tried with each of the four hashing choices and must give the
  // CPU's lists index for index.
  for (int method : {1, 2, 3, 5, 4}) {
    for (int hash : {0, 1, 2, 3}) {
      simulation.settings.method = method;
      simulation.setHashingAlgorithm(hash);
      simulation.checkCollision = true;
      simulation.update(1.0f / 30);
      EXPECT_EQ(simulation.collidingTrianglesA, expectedA) << method << " " << hash;
      EXPECT_EQ(simulation.collidingTrianglesB, expectedB) << method << " " << hash;
      EXPECT_GT(simulation.deviceTime, 0.0f);
    }
  }
}

TEST(SceneSimulation, RotatingBTurnsOncePerTenSecondsAndRestartsAtZero) {
  SceneSimulation simulation(stripScene("strips", 2));
  simulation.initLibrary();
  simulation.rotateB = true;
  // One update moves (1/30) / 10 of a full turn, about 0.0209 rad, so 300 updates make a turn.
  const float step = (1.0f / 30 / 10) * 6.2831855f;
  simulation.update(1.0f / 30);
  EXPECT_FLOAT_EQ(simulation.transformB.rotation.y(), step);
  float previous = simulation.transformB.rotation.y();
  // The loop runs until the angle falls, which happens once it passes 2π; 400 updates leave room
  // for the 300 needed.
  for (int i = 0; i < 400 && simulation.transformB.rotation.y() >= previous; ++i) {
    previous = simulation.transformB.rotation.y();
    simulation.update(1.0f / 30);
  }
  // Past a full turn the angle is set to exactly 0, not reduced by 2π.
  EXPECT_EQ(simulation.transformB.rotation.y(), 0.0f) << "reset, not reduced";
  EXPECT_GT(previous, 6.2831855f - 2 * step);
}

TEST(SceneSimulation, TransformsScaleThePositionAndMoveTheWorldOnly) {
  SceneSimulation simulation = ready(stripScene("strips", 3));
  const Positions model = simulation.modelB;
  simulation.transformB.scale = Eigen::Vector3f(2, 2, 2);
  simulation.transformB.position = Eigen::Vector3f(100, 0, 0);
  simulation.updateModelMatrices();
  simulation.checkCollision = true;
  simulation.update(1.0f / 30);
  EXPECT_EQ(simulation.modelB, model);
  // The scale applies to the translation too: B's first model vertex, at x = 0, lands at 0 × 2 +
  // 100 × 2 = 200, far from A, so nothing collides.
  EXPECT_FLOAT_EQ(simulation.worldB[0].x(), 200.0f);
  EXPECT_EQ(simulation.collidingA, 0);
}

TEST(SceneSimulation, CpuAndBruteForceAreRefusedOnHugeScenesWithAMessage) {
  // With 20001 tetrahedra per strip, the three methods below refuse; a refused query still reports
  // that it queried, leaving a message and no collisions.
  SceneSimulation simulation = ready(stripScene("huge", 20001));
  for (int method : {kMethodCpu, kMethodGpuLoop, kMethodGpuNoLoop}) {
    simulation.settings.method = method;
    simulation.checkCollision = true;
    EXPECT_TRUE(simulation.update(1.0f / 30).queried);
    EXPECT_NE(simulation.message.find("Refused"), std::string::npos) << method;
    EXPECT_EQ(simulation.collidingA, 0);
  }
  simulation.settings.method = kMethodVorxNoPairs;
  simulation.checkCollision = true;
  simulation.update(1.0f / 30);
  EXPECT_TRUE(simulation.message.empty());
  EXPECT_GT(simulation.collidingA, 0);
}

/// An animation of `frames` frames in a folder, B moving through A.
std::string writeAnimation(TemporaryDirectory& dir, int frames, int n) {
  for (int frame = 1; frame <= frames; ++frame) {
    for (char mesh : {'A', 'B'}) {
      Positions positions;
      Tetrahedra tets;
      // A stays at y = 0 while B rises 0.3 per frame: 0.3, 0.6 and 0.9 for frames 1, 2 and 3.
      strip(n, 1.5f, mesh == 'A' ? 0.0f : 0.3f * static_cast<float>(frame), positions, tets);
      std::string text = std::to_string(positions.size()) + " 3 0 0\n";
      for (std::size_t i = 0; i < positions.size(); ++i) {
        text += std::to_string(i) + " " + std::to_string(positions[i].x()) + " " + std::to_string(positions[i].y()) +
                " " + std::to_string(positions[i].z()) + "\n";
      }
      char name[32];
      // %05i pads to five digits: mesh A at frame 1 gives anim/A00001.node.
      std::snprintf(name, sizeof name, "anim/%c%05i.node", mesh, frame);
      dir.write(name, text);
    }
  }
  return dir.path("anim");
}

TEST(SceneSimulation, ABenchmarkRunsEveryFrameRunTimesAndWritesItsFile) {
  TemporaryDirectory dir;
  const std::string folder = writeAnimation(dir, 4, 5);
  SceneSimulation simulation = ready(stripScene("anim", 5, folder, 4));
  // Four frames run twice each give the eight queries counted below.
  simulation.runsPerFrame = 2;
  simulation.startBenchmark();
  int queries = 0;
  for (int step = 0; step < 100 && simulation.benchmarkRunning; ++step) {
    queries += simulation.update(1.0f / 30).queried ? 1 : 0;
    // Settings changed mid-run: the run keeps those it started with.
    simulation.settings.method = kMethodGpuLoop;
    simulation.settings.selfCollisions = true;
    simulation.runsPerFrame = 25;
  }
  EXPECT_EQ(queries, 8);
  EXPECT_EQ(simulation.frameIndex, 3);
  ASSERT_FALSE(simulation.lastBenchmarkFile.empty()) << simulation.message;
  EXPECT_NE(simulation.lastBenchmarkFile.find("/benchmark_data/vorx-thrust_128_sat_djb2_no-self-col_00001.csv"),
            std::string::npos);
  std::ifstream file(simulation.lastBenchmarkFile);
  std::string line, last;
  int rows = 0;
  while (std::getline(file, line)) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++rows;
    if (!line.empty()) last = line;
  }
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(std::count(last.begin(), last.end(), ','), 12) << last;
}

TEST(SceneSimulation, ABenchmarkWhoseFileCannotBeWrittenEndsWithAMessage) {
  TemporaryDirectory dir;
  writeAnimation(dir, 2, 3);
  // A plain file is used as the folder, so nothing can be created beneath it.
  const std::string notAFolder = dir.write("plain", "x");
  SceneSimulation simulation = ready(stripScene("anim", 3, notAFolder, 2));
  simulation.runsPerFrame = 1;
  simulation.startBenchmark();
  ::testing::internal::CaptureStdout();
  for (int step = 0; step < 20 && simulation.benchmarkRunning; ++step) simulation.update(1.0f / 30);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The message is the last 41 characters printed, with no newline after it.
  EXPECT_EQ(printed.substr(printed.size() - 41), "ERROR opening benchmark file! Aborting...") << printed;
  EXPECT_FALSE(simulation.benchmarkRunning);
  EXPECT_TRUE(simulation.lastBenchmarkFile.empty());
  EXPECT_NE(simulation.message.find("could not be written"), std::string::npos);
}

// Paused, the scene shows the frame whose number the panel shows.
TEST(SceneSimulation, APausedAnimationShowsTheFrameItsNumberNames) {
  TemporaryDirectory dir;
  const std::string folder = writeAnimation(dir, 3, 2);
  SceneSimulation simulation = ready(stripScene("anim", 2, folder, 3));
  simulation.animate = true;
  simulation.update(1.0f / 30);
  simulation.update(1.0f / 30);
  simulation.animate = false;
  simulation.update(1.0f / 30);
  // Two animated updates advanced the index to 2; the paused update loads that frame, file 00003
  // at y = 0.9, without advancing.
  EXPECT_EQ(simulation.frameIndex, 2);
  EXPECT_FLOAT_EQ(simulation.modelB[0].y(), 0.9f) << "frame 2's positions";
  simulation.update(1.0f / 30);
  EXPECT_EQ(simulation.frameIndex, 2) << "paused, the frame stays";
}

TEST(SceneSimulation, FramesStepWhileAnimatingAndMissingFramesKeepPositions) {
  TemporaryDirectory dir;
  const std::string folder = writeAnimation(dir, 3, 2);
  SceneSimulation simulation = ready(stripScene("anim", 2, folder, 5));  // frames 4 and 5 are missing
  simulation.animate = true;
  std::vector<float> heights;
  for (int step = 0; step < 6; ++step) {
    EXPECT_TRUE(simulation.update(1.0f / 30).queried);
    heights.push_back(simulation.modelB[0].y());
  }
  // Six updates over five declared frames load indices 0, 1, 2, 3, 4 and then wrap to 0, so the
  // next to load is 1.
  EXPECT_EQ(simulation.frameIndex, 1);
  EXPECT_FLOAT_EQ(heights[0], 0.3f);
  EXPECT_FLOAT_EQ(heights[2], 0.9f);
  // Frames 4 and 5 have no file, so B keeps frame 3's height of 0.9 through both.
  EXPECT_FLOAT_EQ(heights[3], 0.9f) << "a missing frame file keeps the positions";
  EXPECT_FLOAT_EQ(heights[5], 0.3f);
}

TEST(SceneSimulation, ScenesKeepTheirOwnGridsAndAnswers) {
  SceneSimulation wide = ready(stripScene("wide", 30));
  SceneSimulation narrow = ready(stripScene("narrow", 3));
  for (int round = 0; round < 2; ++round) {
    for (SceneSimulation* simulation : {&wide, &narrow}) {
      simulation->checkCollision = true;
      simulation->update(1.0f / 30);
    }
    // Each B tetrahedron overlaps only its partner in A, giving 30 and 3; both rounds agree, so
    // neither scene's query disturbs the other's answers.
    EXPECT_EQ(wide.collidingA, 30) << round;
    EXPECT_EQ(narrow.collidingA, 3) << round;
  }
}

}  // namespace
}  // namespace vorx::testing
