// The grid against the brute force on the same meshes: both grid modes must
// find exactly the brute force's colliding tetrahedra of A and of B and the
// same pair counts, at every cell hash, with every device overlap test,
// with and without self-collisions, frame after frame on one grid, and with
// several facades alive at once.

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "grid_fixture.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/scene.hpp"

namespace vorx::testing {
namespace {

const auto kTable = keepUniformTable();

struct Expected {
  BruteForceAnswer bruteForce;
  std::set<int> selfA, selfB;  // both members of every self-colliding pair
};

const Expected& expectedFor(int frame, int overlapTest, bool selfCollision) {
  static std::map<std::tuple<int, int, bool>, Expected> cache;
  const auto key = std::make_tuple(frame, overlapTest, selfCollision);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const auto [a, b] = deformingBoxes(frame);
  Expected expected{bruteForce(a, b, overlapTest, selfCollision), {}, {}};
  if (selfCollision) {
    expected.selfA = selfCollidingMembers(a, overlapTest);
    expected.selfB = selfCollidingMembers(b, overlapTest);
  }
  return cache.emplace(key, std::move(expected)).first->second;
}

std::set<int> unite(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> u = a;
  u.insert(b.begin(), b.end());
  return u;
}

/// The grid's answer for one frame against the brute force's.
void expectSameAnswer(const GridPair& grid, int frame, int mode, int overlapTest, bool selfCollision) {
  const Expected& expected = expectedFor(frame, overlapTest, selfCollision);
  const BruteForceAnswer& bf = expected.bruteForce;
  ASSERT_GT(bf.pairs, 100) << "the scene must collide";
  const CollisionDetectionCuda& f = grid.facade;
  const bool sorted = f.gridLayout == GridLayout::kSortedCells;
  EXPECT_EQ(f.numLostGridInsertions, 0u);
  if (mode == kPairList) {
    EXPECT_EQ(colliding(f.indicesCollisionA), bf.a);
    EXPECT_EQ(colliding(f.indicesCollisionB), bf.b);
    EXPECT_EQ(f.numCollisionPairs, bf.pairs);
    if (sorted) {
      // Each candidate pair is met once.
      EXPECT_EQ(f.numPotentialPairs, f.numPotentialPairsNoDuplicates);
    } else {
      // Meetings of two boxes in a cell, before each pair is kept once: on
      // these jittered boxes many pairs share several cells.
      EXPECT_GT(f.numPotentialPairs, f.numPotentialPairsNoDuplicates);
    }
    EXPECT_GE(f.numPotentialPairsNoDuplicates, f.numCollisionPairs);
    if (selfCollision) {
      EXPECT_EQ(f.numSelfColPairsA, bf.selfPairsA);
      EXPECT_EQ(f.numSelfColPairsB, bf.selfPairsB);
      // The hashed table's self pass also marks the members of each pair.
      if (!sorted) {
        EXPECT_EQ(selfResults(f, true), expected.selfA);
        EXPECT_EQ(selfResults(f, false), expected.selfB);
      }
    }
  } else {
    // Without a pair list the self pass marks the same result records.
    EXPECT_EQ(colliding(f.indicesCollisionA), selfCollision ? unite(bf.a, expected.selfA) : bf.a);
    EXPECT_EQ(colliding(f.indicesCollisionB), selfCollision ? unite(bf.b, expected.selfB) : bf.b);
  }
}

struct Method {
  const char* name;
  int overlapTest;
};

const Method kMethods[] = {{"SAT", kOverlapTestSAT},
                           {"SAT_MTV", kOverlapTestSATMTV},
                           {"GJK", kOverlapTestGJK},
                           {"SAT_no_edges", kOverlapTestSATNoEdges}};

class GridAgainstBruteForce : public ::testing::TestWithParam<std::tuple<Method, int, GridTable, bool>> {};

TEST_P(GridAgainstBruteForce, FindsTheSameTetrahedra) {
  const auto [method, mode, table, selfCollision] = GetParam();
  const auto [a, b] = deformingBoxes(0);
  GridPair grid(a, b, table.hash, table.layout);
  grid.run(mode, method.overlapTest, selfCollision);
  expectSameAnswer(grid, 0, mode, method.overlapTest, selfCollision);
}

INSTANTIATE_TEST_SUITE_P(AllSettings, GridAgainstBruteForce,
                         ::testing::Combine(::testing::ValuesIn(kMethods), ::testing::Values(kPairList, kNoPairs),
                                            ::testing::ValuesIn(kEveryTable), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == kPairList ? "_pairs_" : "_no_pairs_") +
                                  std::get<2>(info.param).name + (std::get<3>(info.param) ? "_self" : "");
                         });

// A block size is a request: kernels compiled for smaller blocks than asked
// (launch_policy.hpp) run as blocks of the most they take, one thread per
// item either way, so every block size gives the same answer.
TEST(GridBlockSizes, EveryBlockSizeFindsTheSameTetrahedra) {
  const auto [a, b] = deformingBoxes(0);
  for (const int mode : {kPairList, kNoPairs}) {
    for (const unsigned blockSize : {1u, 100u, 300u, 600u, 1024u}) {
      GridPair grid(a, b);
      grid.run(mode, kOverlapTestSAT, true, blockSize);
      SCOPED_TRACE("mode " + std::to_string(mode) + " block " + std::to_string(blockSize));
      expectSameAnswer(grid, 0, mode, kOverlapTestSAT, true);
    }
  }
}

// Hash values outside 0..3 take the layered table and a hash defined over
// every level, so they find the same pairs.
TEST(GridHashModes, LayeredTableModesFindTheSameTetrahedra) {
  for (const int hash : {4, 7, -1}) {
    const auto [a, b] = deformingBoxes(0);
    GridPair grid(a, b, hash);
    grid.run(kPairList, kOverlapTestSAT, true);
    EXPECT_EQ(grid.facade.grid->m_data.gridSize % grid_sizing::kLayerBuckets, 0) << hash;
    expectSameAnswer(grid, 0, kPairList, kOverlapTestSAT, true);
  }
}

class GridFrames : public ::testing::TestWithParam<std::tuple<int, GridLayout>> {};

// One grid, built on the first frame, reused while the meshes deform; on
// frame 3 a vertex of B is pulled far out, so that its tetrahedra grow past
// the top level the hashed grid was built with, and must still be found.
TEST_P(GridFrames, ReusesOneGridFrameAfterFrame) {
  const auto [mode, layout] = GetParam();
  const bool hashed = layout == GridLayout::kHashedBuckets;
  auto [a, b] = deformingBoxes(0);
  GridPair grid(a, b, 0, layout);
  const GridCuda* built = nullptr;
  const Scene* scene = nullptr;
  for (int frame = 0; frame < 5; ++frame) {
    auto [fa, fb] = deformingBoxes(frame);
    if (frame == 3) fb.vertices[fb.tets[10][0]] += Eigen::Vector3f(0.2f, 6.0f, 0.3f);
    grid.move(fa, fb);
    grid.run(mode, kOverlapTestSAT, false);
    if (frame == 0) {
      built = grid.facade.grid;
      scene = grid.facade.sortedGrid.get();
    }
    EXPECT_EQ(grid.facade.grid, built) << "the grid is built once";
    EXPECT_EQ(grid.facade.sortedGrid.get(), scene) << "the sorted table's scene is made once";
    const BruteForceAnswer bf = bruteForce(fa, fb, kOverlapTestSAT, false);
    EXPECT_EQ(colliding(grid.facade.indicesCollisionA), bf.a) << "frame " << frame;
    EXPECT_EQ(colliding(grid.facade.indicesCollisionB), bf.b) << "frame " << frame;
    if (mode == kPairList) EXPECT_EQ(grid.facade.numCollisionPairs, bf.pairs) << "frame " << frame;
    if (frame == 3) {
      if (hashed) EXPECT_GT(grid.facade.grid->m_data.numLevels, 1);
      EXPECT_TRUE(colliding(grid.facade.indicesCollisionB).count(10) == bf.b.count(10));
    }
  }
  EXPECT_EQ(built == nullptr, !hashed);
  EXPECT_EQ(scene == nullptr, hashed);
}

INSTANTIATE_TEST_SUITE_P(Modes, GridFrames,
                         ::testing::Combine(::testing::Values(kPairList, kNoPairs),
                                            ::testing::Values(GridLayout::kHashedBuckets, GridLayout::kSortedCells)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == kPairList ? "pairs" : "no_pairs") +
                                  (std::get<1>(info.param) == GridLayout::kSortedCells ? "_sorted" : "_hashed");
                         });

// Facades keep their own grid, pair list and frame stamps: two facades whose
// first meshes have the same size, checked in turns, each answer for their
// own meshes. (A grid state shared between them would skip the second
// facade's build, or size its pair list by the first's meshes.)
TEST(GridFacades, TwoFacadesAliveAtOnceAnswerForTheirOwnMeshes) {
  const auto [a0, b0] = deformingBoxes(0);
  const auto [a2, b2] = deformingBoxes(2);
  GridPair first(a0, b0);
  GridPair second(a2, b2, 3);
  for (int round = 0; round < 2; ++round) {
    first.run(kPairList, kOverlapTestSAT, false);
    second.run(kNoPairs, kOverlapTestSAT, false);
    const BruteForceAnswer bf0 = bruteForce(a0, b0, kOverlapTestSAT, false);
    const BruteForceAnswer bf2 = bruteForce(a2, b2, kOverlapTestSAT, false);
    EXPECT_EQ(colliding(first.facade.indicesCollisionA), bf0.a);
    EXPECT_EQ(colliding(first.facade.indicesCollisionB), bf0.b);
    EXPECT_EQ(colliding(second.facade.indicesCollisionA), bf2.a);
    EXPECT_EQ(colliding(second.facade.indicesCollisionB), bf2.b);
  }
  ASSERT_NE(first.facade.grid, nullptr);
  ASSERT_NE(second.facade.grid, nullptr);
  EXPECT_NE(first.facade.grid, second.facade.grid);
  EXPECT_EQ(&first.facade.grid->tables(), &second.facade.grid->tables()) << "uniform grids share one pool";
  EXPECT_EQ(first.facade.grid->tables().tableCount(), 1u) << "checks in turn lease one table";
}

// A real mesh: a TetGen armadillo of about 11,000 tetrahedra against a
// deformed copy of itself, over three frames of one grid, on both tables.
TEST(GridRealMesh, TetGenArmadilloAgainstADeformedCopy) {
  const TetMesh armadillo = readTetGen(testMeshDirectory() + "/armadillo");
  for (const auto& [mode, layout] : {std::pair{kPairList, GridLayout::kHashedBuckets},
                                     std::pair{kNoPairs, GridLayout::kHashedBuckets},
                                     std::pair{kPairList, GridLayout::kSortedCells},
                                     std::pair{kNoPairs, GridLayout::kSortedCells}}) {
    SCOPED_TRACE(layout == GridLayout::kSortedCells ? "sorted cells" : "hashed buckets");
    GridPair grid(armadillo, deformedCopy(armadillo, 5, 0.2f), 0, layout);
    for (int frame = 0; frame < 3; ++frame) {
      const TetMesh copy = deformedCopy(armadillo, 5 + frame, 0.2f + 0.05f * frame);
      grid.move(armadillo, copy);
      grid.run(mode, kOverlapTestSAT, false);
      const BruteForceAnswer bf = bruteForce(armadillo, copy, kOverlapTestSAT, false);
      ASSERT_GT(bf.pairs, 100);
      EXPECT_EQ(colliding(grid.facade.indicesCollisionA), bf.a) << "frame " << frame;
      EXPECT_EQ(colliding(grid.facade.indicesCollisionB), bf.b) << "frame " << frame;
      if (mode == kPairList) EXPECT_EQ(grid.facade.numCollisionPairs, bf.pairs) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace vorx::testing
