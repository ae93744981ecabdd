// One meaning of "touching": tetrahedra of one mesh that share a face, an
// edge or a vertex only touch, and every exact test gives the SAT's answer on
// them (the face-only SAT is conservative by design and left out), while
// identical and nested tetrahedra still collide. Prints the agreement table.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "tetgen_mesh.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx::testing {
namespace {

constexpr std::size_t kMaxPairsPerKind = 6000;

/// Pairs of tetrahedra of `mesh` sharing exactly `shared` vertices (1, 2 or 3).
std::vector<std::pair<int, int>> sharingPairs(const TetMesh& mesh, int shared) {
  std::map<unsigned, std::vector<int>> byVertex;
  for (int t = 0; t < static_cast<int>(mesh.tets.size()); ++t) {
    for (int k = 0; k < 4; ++k) byVertex[mesh.tets[t][k]].push_back(t);
  }
  std::vector<std::pair<int, int>> pairs;
  for (int t = 0; t < static_cast<int>(mesh.tets.size()) && pairs.size() < kMaxPairsPerKind; ++t) {
    std::map<int, int> common;
    for (int k = 0; k < 4; ++k) {
      for (int u : byVertex[mesh.tets[t][k]]) {
        if (u > t) ++common[u];
      }
    }
    for (const auto& [u, count] : common) {
      if (count == shared && pairs.size() < kMaxPairsPerKind) pairs.emplace_back(t, u);
    }
  }
  return pairs;
}

struct Agreement {
  int same = 0;
  int total = 0;
  double percent() const { return total == 0 ? 100.0 : 100.0 * same / total; }
};

TEST(Touching, EveryExactTestGivesTheSatsAnswerOnSharedFacesEdgesAndVertices) {
  const TetMesh mesh = readTetGen(testMeshDirectory() + "/armadillo");
  const char* const kinds[] = {"vertex", "edge", "face"};
  const char* const tests[] = {"SAT-MTV", "GJK (device)", "GJK (host)", "host SAT", "tet_a_tet"};
  std::printf("%-8s %7s %12s", "shared", "pairs", "SAT collide");
  for (const char* test : tests) std::printf(" %13s", test);
  std::printf("\n");
  for (int shared = 1; shared <= 3; ++shared) {
    const std::vector<TetPair> pairs = meshPairs(mesh, mesh, sharingPairs(mesh, shared));
    ASSERT_GT(pairs.size(), 100u) << kinds[shared - 1];
    const std::vector<int> sat = deviceTest(kOverlapTestSAT, pairs);
    const std::vector<int> mtv = deviceTest(kOverlapTestSATMTV, pairs);
    const std::vector<int> gjk = deviceTest(kOverlapTestGJK, pairs);
    Agreement agreement[5];
    int satCollide = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const bool reference = sat[i] != 0;
      satCollide += reference ? 1 : 0;
      const bool answers[5] = {mtv[i] != 0, gjk[i] != 0, hostGJK(pairs[i]), hostSAT(pairs[i]), hostTetATet(pairs[i])};
      for (int k = 0; k < 5; ++k) {
        agreement[k].same += answers[k] == reference ? 1 : 0;
        ++agreement[k].total;
      }
    }
    std::printf("%-8s %7zu %11.1f%%", kinds[shared - 1], pairs.size(), 100.0 * satCollide / pairs.size());
    for (const Agreement& a : agreement) std::printf(" %12.1f%%", a.percent());
    std::printf("\n");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(agreement[k].same, agreement[k].total) << tests[k] << ", " << kinds[shared - 1];
    // Neighbours in a TetGen mesh only touch: none of them collides.
    EXPECT_EQ(satCollide, 0) << "neighbours sharing a " << kinds[shared - 1] << " called colliding";
  }
}

TEST(Touching, IdenticalAndNestedTetrahedraStillCollide) {
  const Tet unit = unitTet();
  Tet nested = unit;
  for (Eigen::Vector3f& v : nested.v) v = 0.25f * v + Eigen::Vector3f(0.1f, 0.1f, 0.1f);
  const std::vector<TetPair> pairs = {{unit, unit}, {unit, nested}, {nested, unit}};
  for (int test : {kOverlapTestSAT, kOverlapTestSATMTV, kOverlapTestGJK}) {
    for (int answer : deviceTest(test, pairs)) EXPECT_EQ(answer, 1) << "test " << test;
  }
  for (const TetPair& pair : pairs) {
    EXPECT_TRUE(hostSAT(pair));
    EXPECT_TRUE(hostGJK(pair));
    EXPECT_TRUE(hostTetATet(pair));
  }
}

}  // namespace
}  // namespace vorx::testing
