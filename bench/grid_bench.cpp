// The hierarchical grid on two overlapping, deforming armadillos from the
// generated assets (scripts/make_assets.sh), at about 11k, 20k, 38k, 80k,
// 315k and 959k tetrahedra per mesh: the per-frame time of both grid modes with the
// grid already built, split into the phases the driver times, the cost of
// the first frame (which builds the grid), and the brute-force loop on the
// sizes where it finishes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tetgen_mesh.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace {

using vorx::testing::TetMesh;

constexpr unsigned kBlockSize = 128;
constexpr int kFrames = 8;

const char* const kMeshes[] = {"Armadillo_tgen_1", "Armadillo_20k", "Armadillo_tgen_2", "Armadillo_ftet_2",
                               "Armadillo_ftet_3", "Armadillo_ftet_4"};

/// A mesh placed, turned about y and bent along y by an amount that
/// changes from frame to frame.
std::vector<float> posed(const TetMesh& mesh, float shift, float turn, int frame) {
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  const float bend = 0.05f * std::sin(0.8f * static_cast<float>(frame));
  std::vector<float> out;
  out.reserve(3 * mesh.vertices.size());
  for (const Eigen::Vector3f& v : mesh.vertices) {
    const float x = c * v.x() + s * v.z() + shift + bend * std::sin(2.0f * v.y());
    const float z = -s * v.x() + c * v.z() + 0.5f * bend * std::cos(3.0f * v.y());
    out.insert(out.end(), {x, v.y(), z});
  }
  return out;
}

/// Both meshes' positions for every frame, and their tetrahedra.
struct Animation {
  TetMesh mesh;
  std::vector<unsigned> indices;
  std::vector<std::vector<float>> a;
  std::vector<std::vector<float>> b;
};

const Animation* animation(int meshIndex) {
  static std::map<int, Animation> cache;
  auto found = cache.find(meshIndex);
  if (found != cache.end()) return &found->second;
  const std::string base = std::string(VORX_ASSET_DIR) + "/model/" + kMeshes[meshIndex];
  if (!std::filesystem::exists(base + ".ele")) return nullptr;
  Animation animation;
  animation.mesh = vorx::testing::readTetGen(base);
  animation.indices = vorx::testing::flatIndices(animation.mesh);
  for (int frame = 0; frame < kFrames; ++frame) {
    animation.a.push_back(posed(animation.mesh, -0.35f, 1.5707964f, frame));
    animation.b.push_back(posed(animation.mesh, 0.35f, 3.1415927f, frame + 3));
  }
  return &cache.emplace(meshIndex, std::move(animation)).first->second;
}

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct NullCallback : vorx::Callback {
  using vorx::Callback::Callback;
  void invoke() override {}
};

/// Both meshes of a scene on the facade's object list, for the brute force.
struct BruteForcePair {
  explicit BruteForcePair(const Animation& scene) : scene(scene), indicesA(scene.indices), indicesB(scene.indices) {
    const auto numPositions = static_cast<unsigned>(scene.mesh.vertices.size());
    const auto numTets = static_cast<unsigned>(scene.mesh.tets.size());
    idA = facade.addObject(numPositions, indicesA.data(), numTets);
    idB = facade.addObject(numPositions, indicesB.data(), numTets);
    facade.addCallback(&callback);
  }

  /// The brute-force loop on one frame of the animation.
  void check(int frame) {
    facade.updateObject(idA, const_cast<float*>(scene.a[frame].data()));
    facade.updateObject(idB, const_cast<float*>(scene.b[frame].data()));
    facade.checkCollision(0, false, kBlockSize);
  }

  const Animation& scene;
  std::vector<unsigned> indicesA, indicesB;
  vorx::CollisionDetectionCuda facade;
  int idA = -1;
  int idB = -1;
  NullCallback callback{0, 1};
};

/// Colliding pairs of frame 0 by the brute-force loop, on the sizes where it
/// finishes in seconds (-1 elsewhere): the grid must find the same.
int bruteForcePairs(int meshIndex) {
  static std::map<int, int> cache;
  auto found = cache.find(meshIndex);
  if (found != cache.end()) return found->second;
  const Animation* scene = animation(meshIndex);
  int pairs = -1;
  if (scene->mesh.tets.size() < 40000) {
    BruteForcePair bruteForce(*scene);
    bruteForce.check(0);
    pairs = bruteForce.facade.numCollisionPairs;
  }
  return cache.emplace(meshIndex, pairs).first->second;
}

void gridFrames(benchmark::State& state) {
  const Animation* scene = animation(static_cast<int>(state.range(0)));
  if (scene == nullptr) {
    state.SkipWithError("no assets: run scripts/make_assets.sh");
    return;
  }
  const int mode = static_cast<int>(state.range(1));
  const auto numPositions = static_cast<unsigned>(scene->mesh.vertices.size());
  const auto numTets = static_cast<unsigned>(scene->mesh.tets.size());
  std::vector<unsigned> ia = scene->indices;
  std::vector<unsigned> ib = scene->indices;
  vorx::CollisionDetectionCuda facade;
  facade.hashingAlgorithm = static_cast<int>(state.range(2));
  facade.init(numPositions, ia.data(), numTets, numPositions, ib.data(), numTets);
  std::vector<float> pa = scene->a[0];
  std::vector<float> pb = scene->b[0];

  std::cout.setstate(std::ios::failbit);  // the build's sizing and histogram lines
  const auto start = std::chrono::steady_clock::now();
  facade.checkCollisionVORX(pa.data(), pb.data(), 0, false, kBlockSize, mode);
  const double firstFrame = milliseconds(std::chrono::steady_clock::now() - start);
  std::cout.clear();
  const int expected = bruteForcePairs(static_cast<int>(state.range(0)));
  if (mode == 2 && expected >= 0 && facade.numCollisionPairs != expected) {
    state.SkipWithError("the grid's pairs differ from the brute force's");
    return;
  }

  double bbox = 0, populate = 0, findPairs = 0, cleanUp = 0, narrow = 0;
  int frame = 0;
  for (auto _ : state) {
    frame = (frame + 1) % kFrames;
    facade.checkCollisionVORX(const_cast<float*>(scene->a[frame].data()), const_cast<float*>(scene->b[frame].data()),
                              0, false, kBlockSize, mode);
    bbox += facade.timeBBox;
    populate += facade.timePopulateGrid;
    findPairs += facade.timeFindAllPairs;
    cleanUp += facade.timeSortPairs;
    narrow += facade.timeCollisionCheck;
  }
  const auto perFrame = [&](double total) {
    return benchmark::Counter(total / static_cast<double>(state.iterations()));
  };
  state.counters["tets"] = numTets;
  state.counters["first_ms"] = firstFrame;
  state.counters["global_data_ms"] = facade.timeComputeGlobalData;
  state.counters["bbox_ms"] = perFrame(bbox);
  state.counters["populate_ms"] = perFrame(populate);
  if (mode == 2) {
    state.counters["pairs_ms"] = perFrame(findPairs);
    state.counters["sort_ms"] = perFrame(cleanUp);
    state.counters["candidates"] = facade.numPotentialPairsNoDuplicates;
    state.counters["colliding"] = facade.numCollisionPairs;
  }
  state.counters["narrow_ms"] = perFrame(narrow);
  state.counters["lost"] = facade.numLostGridInsertions;
}

void bruteForceLoop(benchmark::State& state) {
  const Animation* scene = animation(static_cast<int>(state.range(0)));
  if (scene == nullptr) {
    state.SkipWithError("no assets: run scripts/make_assets.sh");
    return;
  }
  BruteForcePair bruteForce(*scene);
  int frame = 0;
  for (auto _ : state) {
    frame = (frame + 1) % kFrames;
    bruteForce.check(frame);
  }
  state.counters["tets"] = static_cast<double>(scene->mesh.tets.size());
  state.counters["colliding"] = bruteForce.facade.numCollisionPairs;
}

}  // namespace

// Arguments: mesh (index into kMeshes), mode (2 pair list, 5 no pairs), cell hash.
BENCHMARK(gridFrames)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2, 5}, {0, 1, 2, 3}})
    ->ArgNames({"mesh", "mode", "hash"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(24);
BENCHMARK(bruteForceLoop)->Arg(0)->Arg(1)->ArgName("mesh")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(bruteForceLoop)->Arg(2)->ArgName("mesh")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
