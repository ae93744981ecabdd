// The separating-axis test against exact arithmetic, on a real mesh moved
// through a deformed copy of itself, at two resolutions and at scales from
// 0.01 to 100: the share of truly intersecting pairs it misses, and of pairs
// it reports without a true intersection, must each stay below 0.1%.

#include <gtest/gtest.h>

#include <cstdio>

#include "exact_predicate.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx::testing {
namespace {

// A mesh file under the test mesh directory and the uniform scale applied to it before pairing.
struct ExactnessCase {
  const char* mesh;
  float scale;
};

// Lets gtest print a failing parameter as "mesh x scale".
std::ostream& operator<<(std::ostream& out, const ExactnessCase& c) { return out << c.mesh << " x " << c.scale; }

class SatAgainstExact : public ::testing::TestWithParam<ExactnessCase> {};

TEST_P(SatAgainstExact, MissesAndInventsFewerThanOnePerMille) {
  const ExactnessCase c = GetParam();
  const TetMesh mesh = scaled(readTetGen(testMeshDirectory() + "/" + c.mesh), c.scale);
  const TetMesh copy = deformedCopy(mesh, 11, 0.15f);
  const std::vector<TetPair> pairs = meshPairs(mesh, copy, boxOverlappingPairs(mesh, copy));
  // The device SAT runs once over all pairs, and the exact check below runs on the host.
  const std::vector<int> sat = deviceTest(kOverlapTestSAT, pairs);

  long intersecting = 0;
  long missed = 0;
  long invented = 0;
#pragma omp parallel for reduction(+ : intersecting, missed, invented) schedule(dynamic, 256)
  for (long i = 0; i < static_cast<long>(pairs.size()); ++i) {
    auto a = pairs[i].first.pointers();
    auto b = pairs[i].second.pointers();
    const bool exact = exactlyIntersect(a.data(), b.data());
    intersecting += exact;
    missed += exact && !sat[i];
    invented += !exact && sat[i];
  }
  // Both shares are percentages of the truly intersecting pairs: with 2000 intersecting, 1
  // invented pair gives 0.05%.
  const double missedShare = 100.0 * missed / intersecting;
  const double inventedShare = 100.0 * invented / intersecting;
  // The counts are printed before the assertions, so they show even when a run fails.
  std::printf("[ %s x %g ] %zu tetrahedra, %zu box pairs, %ld intersecting; missed %ld (%.4f%%), invented %ld "
              "(%.4f%%)\n",
              c.mesh, c.scale, mesh.tets.size(), pairs.size(), intersecting, missed, missedShare, invented,
              inventedShare);
  // With more than 1000 intersecting pairs, a single miss stays under the 0.1% limit, since 1 of
  // 1000 would be exactly 0.1%.
  ASSERT_GT(intersecting, 1000);
  EXPECT_LT(missedShare, 0.1);
  EXPECT_LT(inventedShare, 0.1);
}

INSTANTIATE_TEST_SUITE_P(MeshesAndScales, SatAgainstExact,
                         ::testing::Values(ExactnessCase{"elephant_coarse", 0.01f}, ExactnessCase{"elephant_coarse", 1.0f},
                                           ExactnessCase{"elephant_coarse", 100.0f},
                                           ExactnessCase{"elephant_fine", 0.01f}, ExactnessCase{"elephant_fine", 1.0f},
                                           ExactnessCase{"elephant_fine", 100.0f}),
                         [](const auto& info) {
                           // Test names carry the scale as a whole percentage: 0.01 gives 1, 1
                           // gives 100 and 100 gives 10000, as in elephant_coarse_x1_percent.
                           return std::string(info.param.mesh) + "_x" +
                                  std::to_string(static_cast<int>(info.param.scale * 100)) + "_percent";
                         });

}  // namespace
}  // namespace vorx::testing
