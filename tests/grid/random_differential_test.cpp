// Every detection method against the CPU reference on random deforming mesh
// pairs, seeded: loop, no-loop and both grid modes at all four hashes, with
// the SAT and the face-only SAT, without and with self-collisions, and on
// degenerate input (flat and collapsed tetrahedra, meshes far apart, huge
// and tiny coordinates). A method may refuse an input with an exception;
// it may never answer differently. A failure names its seed: rerun it with
// QUORVEL_RANDOM_SEED=<seed>.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "grid_fixture.hpp"

namespace vorx::testing {
namespace {

/// What a seed's scene looks like.
struct RandomScene {
  TetMesh a, b;
  TetMesh nextA, nextB;  ///< the second frame: every vertex moved a little
};

enum class Degeneracy { kNone, kFlatAndCollapsed, kFarApart, kHuge, kTiny };

const char* nameOf(Degeneracy degeneracy) {
  switch (degeneracy) {
    case Degeneracy::kNone: return "ordinary";
    case Degeneracy::kFlatAndCollapsed: return "flat_and_collapsed";
    case Degeneracy::kFarApart: return "far_apart";
    case Degeneracy::kHuge: return "huge";
    default: return "tiny";
  }
}

void PrintTo(Degeneracy degeneracy, std::ostream* out) { *out << nameOf(degeneracy); }

Eigen::Vector3f randomPoint(std::mt19937& rng, float extent) {
  std::uniform_real_distribution<float> coordinate(0.0f, extent);
  return {coordinate(rng), coordinate(rng), coordinate(rng)};
}

/// Random tetrahedra of random sizes in a cube; with kFlatAndCollapsed every
/// fifth one is flat (its fourth vertex on the plane of the others) or a point.
TetMesh randomMesh(std::mt19937& rng, int count, float extent, Degeneracy degeneracy) {
  std::uniform_real_distribution<float> size(0.05f, 0.6f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  TetMesh mesh;
  for (int i = 0; i < count; ++i) {
    const Eigen::Vector3f centre = randomPoint(rng, extent);
    const float s = size(rng);
    const auto base = static_cast<unsigned>(mesh.vertices.size());
    Eigen::Vector3f v[4];
    for (Eigen::Vector3f& vertex : v) vertex = centre + s * Eigen::Vector3f(unit(rng), unit(rng), unit(rng));
    if (degeneracy == Degeneracy::kFlatAndCollapsed && i % 5 == 0) {
      if (i % 10 == 0) {
        v[1] = v[2] = v[3] = v[0];
      } else {
        v[3] = v[0] + 0.5f * (v[1] - v[0]) + 0.25f * (v[2] - v[0]);
      }
    }
    for (const Eigen::Vector3f& vertex : v) mesh.vertices.push_back(vertex);
    mesh.tets.push_back(Vector4u(base, base + 1, base + 2, base + 3));
  }
  return mesh;
}

TetMesh transformed(const TetMesh& mesh, float scale, const Eigen::Vector3f& shift) {
  TetMesh out = mesh;
  for (Eigen::Vector3f& v : out.vertices) v = scale * v + shift;
  return out;
}

TetMesh jittered(std::mt19937& rng, const TetMesh& mesh, float amount) {
  std::uniform_real_distribution<float> unit(-amount, amount);
  TetMesh out = mesh;
  for (Eigen::Vector3f& v : out.vertices) v += Eigen::Vector3f(unit(rng), unit(rng), unit(rng));
  return out;
}

RandomScene randomScene(unsigned seed, Degeneracy degeneracy) {
  std::mt19937 rng(seed);
  const float extent = 4.0f;
  RandomScene scene;
  scene.a = randomMesh(rng, 250, extent, degeneracy);
  scene.b = randomMesh(rng, 200, extent, degeneracy);
  float scale = 1.0f;
  Eigen::Vector3f shift = Eigen::Vector3f::Zero();
  if (degeneracy == Degeneracy::kHuge) scale = 1e6f;
  if (degeneracy == Degeneracy::kTiny) scale = 1e-6f;
  if (degeneracy == Degeneracy::kFarApart) shift = Eigen::Vector3f(1e4f, 0, 0);
  scene.a = transformed(scene.a, scale, Eigen::Vector3f::Zero());
  scene.b = transformed(scene.b, scale, shift);
  scene.nextA = jittered(rng, scene.a, 0.05f * scale);
  scene.nextB = jittered(rng, scene.b, 0.05f * scale);
  return scene;
}

struct Answer {
  std::set<int> a, b;
  bool refused = false;
};

/// The CPU reference's colliding tetrahedra (the host twin of the test).
Answer cpuReference(const TetMesh& a, const TetMesh& b, int overlapTest) {
  ground_truth::CollisionDetectionTetrahedron reference;
  std::vector<int> ra, rb;
  ::testing::internal::CaptureStdout();
  reference.checkCollisionGPR(a.vertices, a.tets, b.vertices, b.tets, ra, rb, overlapTest);
  ::testing::internal::GetCapturedStdout();
  return {colliding(ra), colliding(rb)};
}

template <typename Query>
Answer refusedOr(Query&& query) {
  try {
    return query();
  } catch (const std::exception&) {
    return Answer{{}, {}, true};
  }
}

unsigned firstSeed() {
  const char* fixed = std::getenv("QUORVEL_RANDOM_SEED");
  return fixed != nullptr ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : 20261212u;
}

int seedCount() { return std::getenv("QUORVEL_RANDOM_SEED") != nullptr ? 1 : 6; }

/// Compares an answer with the reference's; returns whether the method answered.
bool expectSame(const Answer& expected, const Answer& actual, const std::string& what) {
  if (actual.refused) return false;  // refusing is allowed; answering differently is not
  EXPECT_EQ(actual.a, expected.a) << what;
  EXPECT_EQ(actual.b, expected.b) << what;
  return true;
}

/// Runs every method on both frames of a seed's scene and compares each with
/// the CPU reference of that frame.
void checkSeed(unsigned seed, Degeneracy degeneracy, bool selfCollision) {
  const RandomScene scene = randomScene(seed, degeneracy);
  for (int overlapTest : {0, 8}) {
    const std::string context = "seed " + std::to_string(seed) + " (QUORVEL_RANDOM_SEED=" + std::to_string(seed) +
                                "), " + nameOf(degeneracy) + " input, test " +
                                std::to_string(overlapTest) + (selfCollision ? ", self-collisions" : "");
    std::vector<std::unique_ptr<GridPair>> grids;
    for (const GridTable& table : kEveryTable) {
      grids.push_back(std::make_unique<GridPair>(scene.a, scene.b, table.hash, table.layout));
    }
    for (int frame = 0; frame < 2; ++frame) {
      const TetMesh& a = frame == 0 ? scene.a : scene.nextA;
      const TetMesh& b = frame == 0 ? scene.b : scene.nextB;
      const Answer expected = cpuReference(a, b, overlapTest);
      if (degeneracy != Degeneracy::kFarApart) EXPECT_FALSE(expected.a.empty()) << context << ": nothing to compare";
      int answered = 0;
      for (bool loop : {true, false}) {
        answered += expectSame(expected, refusedOr([&] {
                     RegisteredPair pair(a, b);
                     pair.run(loop, overlapTest, selfCollision);
                     return Answer{colliding(pair.callback.collisionData.indicesCollisionA),
                                   colliding(pair.callback.collisionData.indicesCollisionB)};
                   }),
                   context + (loop ? ", loop" : ", no loop") + ", frame " + std::to_string(frame));
      }
      for (std::size_t t = 0; t < grids.size(); ++t) {
        GridPair& grid = *grids[t];
        grid.move(a, b);
        // The pair-list mode keeps self-collisions apart from the answers for
        // the other mesh; the no-pairs mode adds them, so it is compared
        // without them.
        for (int mode : {kPairList, kNoPairs}) {
          const bool self = selfCollision && mode == kPairList;
          answered += expectSame(expected, refusedOr([&] {
                       grid.run(mode, overlapTest, self);
                       return Answer{colliding(grid.facade.indicesCollisionA), colliding(grid.facade.indicesCollisionB)};
                     }),
                     context + ", grid mode " + std::to_string(mode) + ", " + kEveryTable[t].name + ", frame " +
                         std::to_string(frame));
        }
      }
      // Finite input of sane size: every method must answer.
      EXPECT_EQ(answered, 2 + 2 * static_cast<int>(grids.size())) << context << ", frame " << frame;
    }
  }
}

class RandomDifferential : public ::testing::TestWithParam<Degeneracy> {};

TEST_P(RandomDifferential, EveryMethodFindsWhatTheCpuReferenceFinds) {
  const auto table = keepUniformTable();
  for (int i = 0; i < seedCount(); ++i) {
    for (bool selfCollision : {false, true}) checkSeed(firstSeed() + static_cast<unsigned>(i), GetParam(), selfCollision);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, RandomDifferential,
                         ::testing::Values(Degeneracy::kNone, Degeneracy::kFlatAndCollapsed, Degeneracy::kFarApart,
                                           Degeneracy::kHuge, Degeneracy::kTiny),
                         [](const ::testing::TestParamInfo<Degeneracy>& info) { return nameOf(info.param); });

}  // namespace
}  // namespace vorx::testing
