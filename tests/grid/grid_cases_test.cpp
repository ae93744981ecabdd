// The grid's edge cases: crowded cells, touching boxes, cell boundaries,
// disjoint objects, refused input, a table too small for its cells, and the
// grid's life inside the facade (rebuilds, memory).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "device_memory.hpp"
#include "grid_fixture.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/common/counter_helpers.hpp"
#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/grid/kernels/grid_launchers.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::testing {
namespace {

const auto kTable = keepUniformTable();

std::vector<float> repeated(int count, float value) { return std::vector<float>(static_cast<std::size_t>(count), value); }

/// Grid and brute force agree on these meshes, in both modes, with and
/// without self-collisions.
void expectAgreement(const TetMesh& a, const TetMesh& b, int overlapTest) {
  for (const bool selfCollision : {false, true}) {
    const BruteForceAnswer bf = bruteForce(a, b, overlapTest, selfCollision);
    for (const int mode : {kPairList, kNoPairs}) {
      GridPair grid(a, b);
      grid.run(mode, overlapTest, selfCollision);
      const std::set<int> selfA = selfCollision ? selfCollidingMembers(a, overlapTest) : std::set<int>{};
      const std::set<int> selfB = selfCollision ? selfCollidingMembers(b, overlapTest) : std::set<int>{};
      std::set<int> expectedA = bf.a;
      std::set<int> expectedB = bf.b;
      if (mode == kNoPairs) {  // the self pass marks the same records
        expectedA.insert(selfA.begin(), selfA.end());
        expectedB.insert(selfB.begin(), selfB.end());
      }
      const std::string where = "mode " + std::to_string(mode) + (selfCollision ? ", self" : "");
      EXPECT_EQ(colliding(grid.facade.indicesCollisionA), expectedA) << where;
      EXPECT_EQ(colliding(grid.facade.indicesCollisionB), expectedB) << where;
      if (mode == kPairList) {
        EXPECT_EQ(grid.facade.numCollisionPairs, bf.pairs) << where;
        if (selfCollision) {
          EXPECT_EQ(grid.facade.numSelfColPairsA, bf.selfPairsA) << where;
          EXPECT_EQ(grid.facade.numSelfColPairsB, bf.selfPairsB) << where;
          EXPECT_EQ(selfResults(grid.facade, true), selfA) << where;
        }
      }
    }
  }
}

// 300 identical tetrahedra fill one cell's first bucket (128 slots) and two
// more on its chain; every one of them must still be found, and every one
// of the 44,850 pairs among them.
TEST(GridCases, ACellOverflowsIntoAChainOfBuckets) {
  expectAgreement(rowOfTets(unitTet(), repeated(300, 0.0f)), rowOfTets(unitTet(), {0.3f}), kOverlapTestSAT);
  GridPair grid(rowOfTets(unitTet(), repeated(300, 0.0f)), rowOfTets(unitTet(), {0.3f}));
  grid.run(kPairList, kOverlapTestSAT, true);
  EXPECT_EQ(grid.facade.numSelfColPairsA, 300 * 299 / 2);
  EXPECT_EQ(colliding(grid.facade.indicesCollisionA).size(), 300u);
}

// Boxes that only touch are candidates: GJK counts a shared vertex as
// contact, the SAT does not, and the grid follows each.
// Two tetrahedra that share a face up to a few units in the last place, which
// the SAT answers differently in its two argument orders. Every method must
// test a pair as the brute force does, A's tetrahedron first, whichever walk
// of the grid finds it. A's is the larger, and a small tetrahedron far off in
// each mesh makes the cells small, so that the two land on different levels
// and the walk of B through A's grid is the one that reports the pair.
TEST(GridCases, PairsAreTestedInTheBruteForcesOrder) {
  // A's tetrahedron is over 2.5 times the size of B's.
  const std::vector<Eigen::Vector3f> a = {{-0x1.19aecep-8f, -0x1.9ff2cep-7f, 0x1.2c21bap-3f},
                                          {0x1.75fbeep-3f, 0x1.501p-3f, 0x1.142376p-3f},
                                          {-0x1.5ffp-10f, 0x1.1e70a6p-5f, -0x1.6dfc6p-5f},
                                          {0x1.a0cf1p-2f, 0x1.1accp-5f, -0x1.a3a6dep-2f}};
  const std::vector<Eigen::Vector3f> b = {{-0x1.19aec8p-8f, -0x1.9ff2ccp-7f, 0x1.2c21bep-3f},
                                          {0x1.75fbf4p-3f, 0x1.500ffap-3f, 0x1.142376p-3f},
                                          {-0x1.5feffcp-10f, 0x1.1e70aap-5f, -0x1.6dfc5cp-5f},
                                          {0x1.491734p-4f, 0x1.3ade22p-3f, 0x1.99af7p-7f}};
  const Tet tetA = makeTet(a[0], a[1], a[2], a[3]);
  const Tet tetB = makeTet(b[0], b[1], b[2], b[3]);
  ASSERT_NE(hostSAT({tetA, tetB}), hostSAT({tetB, tetA})) << "the fixture lost its asymmetry";
  const auto meshOf = [](const std::vector<Eigen::Vector3f>& vertices) {
    TetMesh mesh{vertices, {Vector4u(0, 1, 2, 3)}};
    const Tet small = unitTet().scaledBy(0.002f).shiftedBy(Eigen::Vector3f(40, 40, 40));
    for (const Eigen::Vector3f& v : small.v) mesh.vertices.push_back(v);
    mesh.tets.push_back(Vector4u(4, 5, 6, 7));
    return mesh;
  };
  expectAgreement(meshOf(a), meshOf(b), kOverlapTestSAT);
  expectAgreement(meshOf(b), meshOf(a), kOverlapTestSAT);
}

// A mesh that starts out far smaller than it later becomes (here 1e-25 of
// its size, more than the grid's levels can follow): the grid built on the
// first frame cannot hold the grown tetrahedra, so the frame that grew runs
// on a grid built for it, and still finds what the brute force finds.
TEST(GridCases, AMeshThatGrowsBeyondItsGridGetsANewOne) {
  const TetMesh a = boxGrid(4);
  const TetMesh b = deformedCopy(a, 3, 0.2f);
  for (const int mode : {kPairList, kNoPairs}) {
    GridPair grid(a, scaled(b, 1e-25f));
    grid.run(mode, kOverlapTestSAT, false);
    grid.move(a, b);
    grid.run(mode, kOverlapTestSAT, false);
    const BruteForceAnswer expected = bruteForce(a, b, kOverlapTestSAT, false);
    ASSERT_FALSE(expected.a.empty());
    EXPECT_EQ(colliding(grid.facade.indicesCollisionA), expected.a) << "mode " << mode;
    EXPECT_EQ(colliding(grid.facade.indicesCollisionB), expected.b) << "mode " << mode;
  }
}

// The layered table's sizing lines go level by level: A's two lines, B's
// two lines, then an empty line; and they go where the facade's log says,
// not to standard output.
TEST(GridCases, LayeredSizingLinesGoLevelByLevelToTheFacadesLog) {
  // Tetrahedra of two sizes, a factor 8 apart: several levels.
  TetMesh mixed = rowOfTets(unitTet(), {0});
  for (const Eigen::Vector3f& v : unitTet().scaledBy(0.125f).shiftedBy(Eigen::Vector3f(3, 0, 0)).v) {
    mixed.vertices.push_back(v);
  }
  mixed.tets.emplace_back(4, 5, 6, 7);
  GridPair grid(mixed, mixed, -1);
  std::ostringstream log;
  grid.facade.setLog(&log);
  ::testing::internal::CaptureStdout();
  grid.facade.checkCollisionVORX(grid.positionsA.data(), grid.positionsB.data(), kOverlapTestSAT, false, 128,
                                 kPairList);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const std::string out = log.str();
  const std::size_t first0 = out.find("first object - number of cells necessary in level 0: ");
  const std::size_t second0 = out.find("second object - number of cells necessary in level 0: ");
  const std::size_t first1 = out.find("first object - number of cells necessary in level 1: ");
  ASSERT_NE(first0, std::string::npos) << out;
  ASSERT_NE(first1, std::string::npos) << out;
  EXPECT_LT(first0, second0);
  EXPECT_LT(second0, first1);
  EXPECT_NE(out.substr(second0, first1 - second0).find("\n\n"), std::string::npos) << "an empty line ends a level";
}

TEST(GridCases, BoxesThatOnlyTouchAreCandidates) {
  const TetMesh a = rowOfTets(unitTet(), {0});
  const TetMesh b = rowOfTets(unitTet(), {1});
  for (const int test : {kOverlapTestGJK, kOverlapTestSAT}) expectAgreement(a, b, test);
  GridPair grid(a, b);
  grid.run(kPairList, kOverlapTestGJK, false);
  EXPECT_EQ(grid.facade.numCollisionPairs, bruteForce(a, b, kOverlapTestGJK, false).pairs);
  EXPECT_EQ(grid.facade.numPotentialPairsNoDuplicates, 1);
}

// Vertices on negative multiples of the cell edge map one cell lower, which
// widens a range to three cells on that axis; nothing may fall between.
TEST(GridCases, VerticesOnNegativeMultiplesOfTheCellEdge) {
  expectAgreement(rowOfTets(unitTet(), {-4, -3, -2, -1}), rowOfTets(unitTet().scaledBy(2.0f), {-3.5f, -2.0f, -1.0f}),
                  kOverlapTestSAT);
  expectAgreement(rowOfTets(unitTet(), {-4, -3, -2, -1}), rowOfTets(unitTet(), {-3, -1}), kOverlapTestGJK);
}

// Empty meshes, and tetrahedra collapsed to a point or a plane (whose
// extent, and the smallest extent the cells are sized from, is 0): the grid
// ends and agrees with the brute force.
TEST(GridCases, EmptyAndDegenerateMeshes) {
  const TetMesh empty = rowOfTets(unitTet(), {});
  const TetMesh some = rowOfTets(unitTet(), {0, 0.5f, 3});
  expectAgreement(empty, empty, kOverlapTestSAT);
  expectAgreement(empty, some, kOverlapTestSAT);
  expectAgreement(some, empty, kOverlapTestGJK);
  const Eigen::Vector3f p(0.2f, 0.2f, 0.2f);
  const Tet point = makeTet(p, p, p, p);
  const Tet flat = makeTet({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, 0.3f, 0});
  TetMesh degenerate = rowOfTets(point, {0, 0, 0.1f});
  const TetMesh flats = rowOfTets(flat, {0, 0.2f});
  for (const int test : {kOverlapTestSAT, kOverlapTestGJK}) {
    expectAgreement(degenerate, some, test);
    expectAgreement(flats, some, test);
    expectAgreement(degenerate, degenerate, test);
  }
}

TEST(GridCases, DisjointObjectsRunOnlyWhatIsAsked) {
  // A's tetrahedra 1 and 2 overlap each other; B is far away.
  const TetMesh a = rowOfTets(unitTet(), {0, 5, 5.3f});
  const TetMesh b = rowOfTets(unitTet(), {100});
  GridPair grid(a, b);
  grid.run(kPairList, kOverlapTestSAT, true);
  EXPECT_EQ(grid.facade.numSelfColPairsA, 1);
  EXPECT_EQ(selfResults(grid.facade, true), (std::set<int>{1, 2}));
  EXPECT_EQ(colliding(grid.facade.indicesCollisionA), std::set<int>{});
  EXPECT_EQ(grid.facade.numCollisionPairs, 0);
  EXPECT_EQ(grid.facade.numPotentialPairs, 0);

  grid.facade.timeSelfCollisionCheck = 42.0f;
  grid.run(kPairList, kOverlapTestSAT, false);
  EXPECT_EQ(grid.facade.timePopulateGrid, 0.0f);
  EXPECT_EQ(grid.facade.timeFindAllPairs, 0.0f);
  EXPECT_EQ(grid.facade.timeSortPairs, 0.0f);
  EXPECT_EQ(grid.facade.timeCollisionCheck, 0.0f);
  EXPECT_EQ(grid.facade.timeSelfCollisionCheck, grid.facade.grid->report().timeSelfCollision);
  EXPECT_EQ(grid.facade.indicesCollisionA, std::vector<int>(3, -1));
  EXPECT_EQ(grid.facade.indicesCollisionB, std::vector<int>(1, -1));
}

// A tetrahedron found in one frame and not in the next reads -1 again.
TEST(GridCases, AFrameForgetsTheLastFramesCollisions) {
  const TetMesh a = rowOfTets(unitTet(), {0, 10});
  GridPair grid(a, rowOfTets(unitTet(), {0.2f}));
  grid.run(kNoPairs, kOverlapTestSAT, false);
  EXPECT_EQ(grid.facade.indicesCollisionA, (std::vector<int>{0, -1}));
  grid.move(a, rowOfTets(unitTet(), {10.2f}));
  grid.run(kNoPairs, kOverlapTestSAT, false);
  EXPECT_EQ(grid.facade.indicesCollisionA, (std::vector<int>{-1, 0}));
}

// Refusals come before anything runs: the last frame's answer stays.
TEST(GridCases, BadInputIsRefusedAndChangesNothing) {
  GridPair grid(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {0.2f}));
  grid.run(kPairList, kOverlapTestSAT, false);
  ASSERT_EQ(grid.facade.indicesCollisionA, std::vector<int>{0});
  const auto expectRefused = [&](int mode, int test, unsigned blockSize) {
    EXPECT_THROW(grid.run(mode, test, false, blockSize), std::invalid_argument)
        << "mode " << mode << " test " << test << " block " << blockSize;
    EXPECT_EQ(grid.facade.indicesCollisionA, std::vector<int>{0});
    EXPECT_EQ(grid.facade.numCollisionPairs, 1);
  };
  expectRefused(3, kOverlapTestSAT, 128);
  expectRefused(-1, kOverlapTestSAT, 128);
  expectRefused(kPairList, kOverlapTestMPR, 128);
  expectRefused(kNoPairs, 6, 128);
  expectRefused(kPairList, kOverlapTestSAT, 0);
  expectRefused(kPairList, kOverlapTestSAT, 2048);
  for (const float bad : {std::nanf(""), INFINITY}) {
    grid.positionsB[4] = bad;
    expectRefused(kPairList, kOverlapTestSAT, 128);
    grid.positionsB[4] = 0.0f;
  }
  // Finite, but 3e38 apart: the difference overflows (found by fuzzing,
  // where such a mesh lost its tetrahedra from the grid without a word).
  grid.positionsB[1] = 3e38f;
  grid.positionsB[4] = -3e38f;
  expectRefused(kPairList, kOverlapTestSAT, 128);
  CollisionDetectionCuda noInit;
  float none = 0.0f;
  EXPECT_THROW(noInit.checkCollisionVORX(&none, &none, 0, false, 128, kPairList), std::invalid_argument);
}

// A table far too small for the cells: insertions give up after the probe
// limit, the loss is counted and reported, and the check still ends.
TEST(GridCases, AnOverfullTableReportsLostInsertions) {
  const TetMesh a = rowOfTets(unitTet(), {0, 3, 6, 9, 12, 15, 18, 21});
  GridPair grid(a, a);
  grid.run(kPairList, kOverlapTestSAT, false);
  EXPECT_EQ(grid.facade.numLostGridInsertions, 0u);
  auto tiny = std::make_unique<GridCuda>(grid.facade.objA, grid.facade.objB);
  ::testing::internal::CaptureStdout();
  tiny->computeDataGlobal();
  tiny->initWithTable(0, 4, 4);
  ::testing::internal::GetCapturedStdout();
  delete grid.facade.grid;
  grid.facade.grid = tiny.release();
  ::testing::internal::CaptureStderr();
  grid.run(kPairList, kOverlapTestSAT, false);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_GT(grid.facade.numLostGridInsertions, 0u);
  EXPECT_NE(report.find("insertions found no free bucket"), std::string::npos) << report;
}

/// Replaces the facade's grid by one on a table of `buckets` buckets.
void useTinyTable(GridPair& grid, int hash, int buckets) {
  auto tiny = std::make_unique<GridCuda>(grid.facade.objA, grid.facade.objB);
  ::testing::internal::CaptureStdout();
  tiny->computeDataGlobal();
  tiny->initWithTable(hash, buckets, buckets);
  ::testing::internal::GetCapturedStdout();
  delete grid.facade.grid;
  grid.facade.grid = tiny.release();
}

// Two crowded groups of cells (48 buckets of entries) in a table of 61
// buckets: their probe sequences cross
// and their chains of several buckets interleave. With keys that tell the
// cells apart (object, level and offset), neither chain takes the other's
// links, and every entry of both is found, at every hash.
TEST(GridCases, CrowdedCellsShareASmallTableWithoutLosingEntries) {
  std::vector<float> shifts = repeated(200, 0.0f);
  const std::vector<float> far = repeated(200, 5.0f);
  shifts.insert(shifts.end(), far.begin(), far.end());
  const TetMesh a = rowOfTets(unitTet(), shifts);
  const TetMesh b = rowOfTets(unitTet(), {0.3f, 5.3f});
  for (const int hash : {0, 1, 2, 3}) {
    GridPair grid(a, b, hash);
    grid.run(kPairList, kOverlapTestSAT, true);
    useTinyTable(grid, hash, 61);
    grid.run(kPairList, kOverlapTestSAT, true);
    EXPECT_EQ(grid.facade.numLostGridInsertions, 0u) << hash;
    EXPECT_EQ(colliding(grid.facade.indicesCollisionA).size(), 400u) << hash;
    EXPECT_EQ(grid.facade.numCollisionPairs, 400) << hash;
    EXPECT_EQ(grid.facade.numSelfColPairsA, 2 * (200 * 199 / 2)) << hash;
  }
}

// A walk reads only the object it queries: A's own contacts are no
// collisions with B, even where B sits inside A's box, in both modes, and A
// larger than B indexes nothing of B out of range.
TEST(GridCases, AWalkReadsOnlyTheQueriedObject) {
  const TetMesh a = rowOfTets(unitTet(), {0, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f, 2.1f, 2.4f, 2.7f, 3.0f});
  // Inside A's box, above A's tetrahedra, touching none.
  const TetMesh b = rowOfTets(unitTet().scaledBy(0.1f).shiftedBy(Eigen::Vector3f(0, 0.9f, 0)), {1.35f});
  ASSERT_EQ(bruteForce(a, b, kOverlapTestSAT, false).pairs, 0);
  for (const int mode : {kPairList, kNoPairs}) {
    GridPair grid(a, b);
    grid.run(mode, kOverlapTestSAT, false);
    EXPECT_EQ(grid.facade.indicesCollisionA, std::vector<int>(a.tets.size(), -1)) << mode;
    EXPECT_EQ(grid.facade.indicesCollisionB, std::vector<int>(1, -1)) << mode;
  }
}

// Called past the facade (which refuses such frames), the kernels leave a
// tetrahedron with a non-finite coordinate out and count it, and end.
TEST(GridCases, KernelsSkipTetrahedraWithoutAFiniteExtent) {
  const TetMesh a = rowOfTets(unitTet(), {0, 3});
  GridPair grid(a, rowOfTets(unitTet(), {0.2f, 3.2f}));
  grid.run(kPairList, kOverlapTestSAT, false);
  std::vector<float> padded;
  for (std::size_t k = 0; k < grid.positionsA.size(); k += 3) {
    padded.insert(padded.end(), {grid.positionsA[k], grid.positionsA[k + 1], grid.positionsA[k + 2], 1.0f});
  }
  padded[4 * 5] = INFINITY;  // a vertex of A's second tetrahedron
  grid.facade.objA->memcpyPositions(padded.data());
  GridCuda& g = *grid.facade.grid;
  g.checkCollision(kOverlapTestSAT, false, 64, kNoPairs);
  EXPECT_EQ(g.report().numSkippedTetrahedra, 1u);
  std::vector<int> results;
  grid.facade.objA->getIndicesCollision(results, g.m_data.frame);
  EXPECT_EQ(results[0], 0);
}

// The self search without neighbours finds every pair of one mesh whose
// boxes overlap and which share no face, each once.
TEST(GridCases, SelfSearchWithoutNeighboursFindsEveryOtherPairOnce) {
  const TetMesh a = deformingBoxes(0).first;
  GridPair grid(a, rowOfTets(unitTet(), {50}));
  grid.run(kPairList, kOverlapTestSAT, true);  // enters every tetrahedron of A
  GridCuda& g = *grid.facade.grid;
  const auto pairs = DeviceBuffer<int2>::allocate(64 * a.tets.size());
  g.resetCounter(&GridStatus::candidatePairs);
  cuda::launchFindAllPairsSelfCollisions(dim3(static_cast<unsigned>((a.tets.size() + 127) / 128)), dim3(128), g.m_data,
                                         grid.facade.objA->d_data, pairs.get(), static_cast<unsigned>(pairs.size()));
  const unsigned count = g.readCounter(&GridStatus::candidatePairs);
  ASSERT_LE(count, pairs.size());
  std::vector<int2> found(count);
  cudaMemcpy(found.data(), pairs.get(), count * sizeof(int2), cudaMemcpyDeviceToHost);
  std::vector<int> order(a.tets.size());
  cudaMemcpy(order.data(), g.m_data.d_order[0], order.size() * sizeof(int), cudaMemcpyDeviceToHost);
  std::set<std::pair<int, int>> reported;
  for (const int2& p : found) {
    const int x = order[static_cast<std::size_t>(p.x)];
    const int y = order[static_cast<std::size_t>(p.y)];
    EXPECT_TRUE(reported.insert({std::min(x, y), std::max(x, y)}).second) << "reported twice: " << x << ", " << y;
  }
  const auto shareAFace = [&](int i, int j) {
    int shared = 0;
    for (int k = 0; k < 4; ++k) {
      for (int m = 0; m < 4; ++m) shared += a.tets[static_cast<std::size_t>(i)][k] == a.tets[static_cast<std::size_t>(j)][m];
    }
    return shared >= 3;
  };
  std::set<std::pair<int, int>> expected;
  for (const auto& [i, j] : boxOverlappingPairs(a, a)) {
    if (i < j && !shareAFace(i, j)) expected.insert({i, j});
  }
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_EQ(reported, expected);
}

TEST(GridLifecycle, HashChangesReachTheGridWithoutARebuild) {
  const auto [a, b] = deformingBoxes(1);
  GridPair grid(a, b);
  grid.facade.updateConfigVORX();  // no grid yet: nothing happens
  EXPECT_EQ(grid.facade.grid, nullptr);
  grid.run(kPairList, kOverlapTestSAT, false);
  const GridCuda* built = grid.facade.grid;
  const BruteForceAnswer bf = bruteForce(a, b, kOverlapTestSAT, false);
  for (const int hash : {3, 1, 2, 0}) {
    grid.facade.hashingAlgorithm = hash;
    grid.facade.updateConfigVORX();
    grid.run(kPairList, kOverlapTestSAT, false);
    EXPECT_EQ(grid.facade.grid, built);
    EXPECT_EQ(grid.facade.grid->m_data.hashMode, hash);
    EXPECT_EQ(colliding(grid.facade.indicesCollisionA), bf.a) << hash;
    EXPECT_EQ(grid.facade.numCollisionPairs, bf.pairs) << hash;
  }
}

// A second init makes new objects; the grid of the old ones is dropped and
// freed even when the first mesh has the same size, and the answer is the
// new meshes'.
TEST(GridLifecycle, ANewInitBuildsANewGridAndFreesTheOld) {
  GridPair grid(rowOfTets(unitTet(), {0, 10}), rowOfTets(unitTet(), {0.2f}));
  grid.run(kPairList, kOverlapTestSAT, false);
  const std::size_t inUse = deviceMemoryInUse();
  for (int round = 0; round < 3; ++round) {
    const TetMesh b = rowOfTets(unitTet(), {10.2f, 30.0f});
    grid.indicesB = flatIndices(b);
    grid.positionsB = flatPositions(b);
    grid.facade.init(8, grid.indicesA.data(), 2, 8, grid.indicesB.data(), 2);
    EXPECT_EQ(grid.facade.grid, nullptr);
    grid.run(kPairList, kOverlapTestSAT, false);
    EXPECT_EQ(grid.facade.indicesCollisionA, (std::vector<int>{-1, 0}));
    EXPECT_EQ(grid.facade.indicesCollisionB, (std::vector<int>{1, -1}));
  }
  // One more B tetrahedron than at the start: the objects and grid are a
  // little larger, but nothing of the replaced ones is left.
  EXPECT_LT(deviceMemoryInUse(), inUse + 64 * 1024 + kDeviceMemorySlack);
}

// Twenty facades hold grids at once, and their checks, one after the other,
// take turns on one table; destroying them returns every byte.
TEST(GridLifecycle, TwentyFacadesShareOneTableAndFreeEverything) {
  const std::size_t before = deviceMemoryInUse();
  const auto [a, b] = deformingBoxes(0);
  std::vector<std::unique_ptr<GridPair>> facades;
  std::uint64_t own = 0;
  for (int i = 0; i < 20; ++i) {
    facades.push_back(std::make_unique<GridPair>(a, b, i % 4));
    facades.back()->run(i % 2 == 0 ? kPairList : kNoPairs, kOverlapTestSAT, false);
    const CollisionDetectionCuda& facade = facades.back()->facade;
    EXPECT_EQ(&facade.grid->tables(), kTable.get());
    EXPECT_EQ(kTable->tableCount(), 1u);  // checks one after the other lease one table
    // The pair list follows the pairs found, not the product of the sizes.
    const std::size_t tetrahedra = a.tets.size() + b.tets.size();
    const std::size_t pairs = static_cast<std::size_t>(facade.numPotentialPairs);
    EXPECT_LE(facade.grid->pairCapacity(), std::max(4 * tetrahedra, pairs + pairs / 4 + 1024));
    own += facade.grid->ownBytes();
  }
  const std::size_t held = deviceMemoryInUse() - before;
  std::printf("[ memory ] 20 facades: %.1f MB beyond the shared %.0f MB table (grids' own %.1f MB)\n",
              static_cast<double>(held) / (1 << 20), static_cast<double>(kTable->bytes()) / (1 << 20),
              static_cast<double>(own) / (1 << 20));
  // Per facade: its two objects (~0.4 MB here) and its grid's own buffers.
  EXPECT_LT(held, own + 20u * (1u << 20) + kDeviceMemorySlack);
  facades.clear();
  EXPECT_LE(deviceMemoryInUse(), before + kDeviceMemorySlack);
}

// Scenes of different sizes and hashes (both tables), each in a facade of
// its own and all held at once, as the demo holds them: every grid stays
// within the bound it states, grids of one table size share one table, and
// destroying the facades frees everything.
TEST(GridLifecycle, ManyScenesStayWithinTheStatedMemoryBound) {
  const TetMesh armadillo = readTetGen(testMeshDirectory() + "/armadillo");
  const TetMesh elephant = readTetGen(testMeshDirectory() + "/elephant_coarse");
  const auto [boxA, boxB] = deformingBoxes(0);
  struct Scene {
    TetMesh a, b;
    int hash;
  };
  const std::vector<Scene> scenes = {{armadillo, deformedCopy(armadillo, 1, 0.05f), 0},
                                     {elephant, deformedCopy(elephant, 2, 0.1f), 2},
                                     {boxA, boxB, 3},
                                     {armadillo, deformedCopy(armadillo, 3, 0.05f), -1},
                                     {boxA, boxB, 7}};
  const std::size_t before = deviceMemoryInUse();
  std::vector<std::unique_ptr<GridPair>> facades;
  std::set<const BucketTablePool*> pools{kTable.get()};
  std::uint64_t tableBytes = 0;
  std::uint64_t gridBytes = 0;
  std::uint64_t boundBytes = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const Scene& scene = scenes[i];
    facades.push_back(std::make_unique<GridPair>(scene.a, scene.b, scene.hash));
    GridPair& pair = *facades.back();
    const std::size_t withObjects = deviceMemoryInUse();
    for (const auto& [mode, self] : {std::pair{kPairList, false}, std::pair{kNoPairs, false}, std::pair{kPairList, true}}) {
      pair.run(mode, kOverlapTestSAT, self);
    }
    const GridCuda& grid = *pair.facade.grid;
    const std::uint64_t mostCandidates = grid.mostCandidatePairs();
    EXPECT_GE(mostCandidates, static_cast<std::uint64_t>(pair.facade.numPotentialPairsNoDuplicates));
    // Run one after the other, the scenes of a table size lease one table.
    const BucketTablePool& pool = grid.tables();
    EXPECT_EQ(pool.tableCount(), 1u) << "scene " << i;
    const std::uint64_t newTable = pools.insert(&pool).second ? pool.bytes() : 0;
    const std::uint64_t held = deviceMemoryInUse() - withObjects - newTable;
    const std::uint64_t bound = GridCuda::ownBytesBound(scene.a.tets.size() + scene.b.tets.size(), mostCandidates);
    EXPECT_LE(held, bound + kDeviceMemorySlack) << "scene " << i;
    tableBytes += newTable;
    gridBytes += held;
    boundBytes += bound;
  }
  std::printf("[ memory ] %zu scenes: grids %.1f MB (bound %.1f MB), beside the shared %.0f MB uniform and %.0f MB "
              "layered tables\n",
              scenes.size(), static_cast<double>(gridBytes) / (1 << 20), static_cast<double>(boundBytes) / (1 << 20),
              static_cast<double>(kTable->bytes()) / (1 << 20), static_cast<double>(tableBytes) / (1 << 20));
  facades.clear();
  EXPECT_LE(deviceMemoryInUse(), before + kDeviceMemorySlack);
}

}  // namespace
}  // namespace vorx::testing
