// The CPU reference: the all-pairs check, the barycentric check, the overlap
// function table and the libccd callbacks.

#include <gtest/gtest.h>

#include <thread>

#include "tetrahedra.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/cpu_reference/ccd_adapters.hpp"

namespace vorx::testing {
namespace {

using ground_truth::CollisionDetectionTetrahedron;
using V = Eigen::Vector3f;

// The lists start filled with 7s, two for A and three for B, which differ from the mesh sizes used
// below, so a test can tell whether checkCollisionGPR resized or wrote them.
struct Gpr {
  std::vector<int> a{7, 7};
  std::vector<int> b{7, 7, 7};
  std::string printed;
  // Standard output is stored in printed even when the call throws, and the exception is then
  // rethrown, so the capture always ends before a test sees the failure.
  void run(const TetMesh& meshA, const TetMesh& meshB, int overlapIndex) {
    ::testing::internal::CaptureStdout();
    try {
      CollisionDetectionTetrahedron().checkCollisionGPR(meshA.vertices, meshA.tets, meshB.vertices, meshB.tets, a, b,
                                                        overlapIndex);
    } catch (...) {
      printed = ::testing::internal::GetCapturedStdout();
      throw;
    }
    printed = ::testing::internal::GetCapturedStdout();
  }
};

TEST(CheckCollisionGPR, SingleTetrahedraThatOverlapOrNot) {
  // Each accepted table index must report the pair 0.2 apart as overlapping, giving partner 0, and
  // the pair 3 apart as disjoint, giving -1.
  for (int test : {0, 2, 3, 4, 5, 8}) {
    Gpr overlapping;
    overlapping.run(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {0.2f}), test);
    EXPECT_EQ(overlapping.a, std::vector<int>{0}) << test;
    EXPECT_EQ(overlapping.b, std::vector<int>{0}) << test;
    Gpr apart;
    apart.run(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {3}), test);
    EXPECT_EQ(apart.a, std::vector<int>{-1}) << test;
    EXPECT_EQ(apart.b, std::vector<int>{-1}) << test;
  }
}

TEST(CheckCollisionGPR, KeepsTheLastPartnerAndSizesEachListToItsMesh) {
  // A's tetrahedron overlaps B's tetrahedra 2 and 5 only.
  const TetMesh a = rowOfTets(unitTet(), {0});
  // Of B's seven tetrahedra, only those at 0.1 and -0.1, indices 2 and 5, reach A's tetrahedron at
  // 0.
  const TetMesh b = rowOfTets(unitTet(), {-9, -6, 0.1f, 6, 9, -0.1f, 12});
  Gpr gpr;
  gpr.run(a, b, 0);
  // A's entry ends as 5, the later of its two partners, and each hit entry of B holds 0, A's
  // index; the lists end with sizes 1 and 7.
  EXPECT_EQ(gpr.a, std::vector<int>{5});
  EXPECT_EQ(gpr.b, (std::vector<int>{-1, -1, 0, -1, -1, 0, -1}));
  EXPECT_EQ(gpr.printed, "Overlap Test: SAT\n");
}

TEST(CheckCollisionGPR, RefusesBadInputBeforeTouchingTheLists) {
  const TetMesh good = rowOfTets(unitTet(), {0});
  TetMesh outOfRange = good;
  outOfRange.tets[0][2] = 4;
  // Indices 1, 6 and -1 lie outside the table, and vertex index 4 points past a single
  // tetrahedron's four vertices; each must throw before either list changes.
  for (const auto& [mesh, index] : {std::pair{good, 1}, std::pair{good, 6}, std::pair{good, -1},
                                    std::pair{outOfRange, 0}}) {
    Gpr gpr;
    EXPECT_THROW(gpr.run(mesh, good, index), std::invalid_argument) << index;
    EXPECT_EQ(gpr.a, (std::vector<int>{7, 7}));
    EXPECT_EQ(gpr.b, (std::vector<int>{7, 7, 7}));
  }
}

TEST(CheckCollisionGPR, EmptyMeshesGiveEmptyLists) {
  Gpr gpr;
  // An empty A gives an empty A list, and B's only tetrahedron has no partner, so it gets -1.
  gpr.run(TetMesh{}, rowOfTets(unitTet(), {0}), 0);
  EXPECT_TRUE(gpr.a.empty());
  EXPECT_EQ(gpr.b, std::vector<int>{-1});
}

TEST(CheckCollisionBary, FindsContainedVerticesAndKeepsEarlierEntries) {
  const TetMesh big = rowOfTets(unitTet().scaledBy(4).shiftedBy(V(-1, -1, -1)), {0});
  const TetMesh small = rowOfTets(unitTet().scaledBy(0.2f).shiftedBy(V(0.1f, 0.1f, 0.1f)), {0, 50});
  std::vector<int> result = {9};
  CollisionDetectionTetrahedron().checkCollisionBary(small.vertices, small.tets, big.vertices, big.tets, result);
  // The one-entry list grows to the two tetrahedra of small: the contained one gets 0, the big
  // tetrahedron's index, and the added entry starts at -1, while an existing entry without a hit
  // keeps its 9, as the second call shows.
  EXPECT_EQ(result, (std::vector<int>{0, -1}));
  result = {9, 9};
  CollisionDetectionTetrahedron().checkCollisionBary(small.vertices, small.tets, big.vertices, big.tets, result);
  EXPECT_EQ(result, (std::vector<int>{0, 9})) << "an entry without a hit keeps its value";
}

TEST(CalculateBaryTet, WeightsOfAPointInTheUnitTetrahedron) {
  const Tet t = unitTet();
  Eigen::Vector4f bary;
  // For the point (0.1, 0.2, 0.3), the weights of vertices 1 to 3 equal its coordinates, and
  // vertex 0 gets the rest: 1 - 0.6 = 0.4.
  CollisionDetectionTetrahedron().calculateBaryTet(V(0.1f, 0.2f, 0.3f), t.v[0], t.v[1], t.v[2], t.v[3], bary);
  EXPECT_NEAR(bary[0], 0.4f, 1e-6f);
  EXPECT_NEAR(bary[1], 0.1f, 1e-6f);
  EXPECT_NEAR(bary[2], 0.2f, 1e-6f);
  EXPECT_NEAR(bary[3], 0.3f, 1e-6f);
  // Passing v2 before v1 swaps their weights, 0.2 and 0.1.
  CollisionDetectionTetrahedron().calculateBaryTet(V(0.1f, 0.2f, 0.3f), t.v[0], t.v[2], t.v[1], t.v[3], bary);
  EXPECT_NEAR(bary[1], 0.2f, 1e-6f) << "the other orientation permutes the weights";
  EXPECT_NEAR(bary[2], 0.1f, 1e-6f);
}

TEST(OverlapFunctionTable, PrintsTheChoiceAndRefusesUnknownIndices) {
  const std::pair<int, const char*> named[] = {{0, "SAT"},     {2, "GJK"},
                                               {3, "MPR"},     {4, "GJK-EPA"},
                                               {5, "MPR Penetration"}, {8, "SAT no Edges"}};
  for (const auto& [index, name] : named) {
    ::testing::internal::CaptureStdout();
    // Each accepted index prints the prefix, its name and a newline, then returns a function.
    EXPECT_NE(near_phase_cpu::getOverlapFunctionByIndex(index), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("Overlap Test: ") + name + "\n");
  }
  // Rejected indices print only the prefix, with no name or newline, before throwing
  // invalid_argument with the fixed message checked below.
  for (int index : {-1, 1, 6, 7, 9}) {
    ::testing::internal::CaptureStdout();
    try {
      near_phase_cpu::getOverlapFunctionByIndex(index);
      ADD_FAILURE() << index << " accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Received invalid value. Valid Values range from 0 to 6.");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Overlap Test: ");
  }
}

TEST(CcdCallbacks, SupportPrefersTheLowerVertexOnTiesAndCenterAverages) {
  const Tet t = unitTet();
  auto pointers = t.pointers();
  ccd_vec3_t direction;
  ccd_vec3_t out;
  ccdVec3Set(&direction, 0, 1, 1);  // vertices 2 and 3 project equally
  near_phase_cpu::support(pointers.data(), &direction, &out);
  // Y 1 and Z 0 identify vertex 2 (0, 1, 0), the lower of the two tied indices.
  EXPECT_EQ(ccdVec3Y(&out), 1);
  EXPECT_EQ(ccdVec3Z(&out), 0);
  near_phase_cpu::center(pointers.data(), &out);
  // Each axis averages one coordinate of 1 and three of 0: 1 / 4 = 0.25.
  EXPECT_DOUBLE_EQ(ccdVec3X(&out), 0.25);
  EXPECT_DOUBLE_EQ(ccdVec3Y(&out), 0.25);
  EXPECT_DOUBLE_EQ(ccdVec3Z(&out), 0.25);
  const ccd_t config = near_phase_cpu::referenceConfig();
  EXPECT_FALSE(near_phase_cpu::checkCollisionVolumeNaive(pointers.data(), pointers.data(), &config));
}

TEST(TetATet, GivesTheSameAnswersFromSeveralThreads) {
  const std::vector<TetPair> pairs = randomPairs(5, 4000);
  std::vector<char> serial(pairs.size());
  // The serial pass over 4000 pairs from seed 5 is the reference for the threaded run.
  for (std::size_t i = 0; i < pairs.size(); ++i) serial[i] = hostTetATet(pairs[i]);
  std::vector<char> parallel(pairs.size());
  std::vector<std::thread> threads;
  for (int worker = 0; worker < 4; ++worker) {
    threads.emplace_back([&, worker] {
      // Workers take interleaved indices (worker, worker + 4, ...), so each element is written by
      // one thread only; vector<char> is used because vector<bool> packs bits, and writes to
      // neighbouring elements would then share storage.
      for (std::size_t i = worker; i < pairs.size(); i += 4) parallel[i] = hostTetATet(pairs[i]);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(parallel, serial);
}

}  // namespace
}  // namespace vorx::testing
