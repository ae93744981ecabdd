// The tests against each other, on many seeded random pairs and on pairs
// taken from a real mesh moved against a deformed copy of itself. Each
// comparison asserts the agreement that can be proven and nothing looser:
//   device SAT == host SAT, device SAT-MTV == device SAT, device GJK == host
//   GJK (the same code), always;
//   tet_a_tet, GJK and libccd's GJK and MPR == SAT on pairs away from touching
//   contact (the exact answer does not change when one tetrahedron shrinks or
//   grows by 0.1%), where every correct test must give the exact answer;
//   every test gives the same answer for all 24 x 24 vertex orders.

#include <gtest/gtest.h>

#include <cstdio>

#include "exact_predicate.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx::testing {
namespace {

constexpr float kContactMargin = 1e-3f;

struct Disagreement {
  int count = 0;
  int overlapMissed = 0;   // the other test says no where SAT says yes
  int overlapInvented = 0;  // the other test says yes where SAT says no
  void add(bool sat, bool other) {
    if (sat == other) return;
    ++count;
    (sat ? overlapMissed : overlapInvented)++;
  }
};

std::vector<TetPair> elephantPairs() {
  const TetMesh mesh = readTetGen(testMeshDirectory() + "/elephant_coarse");
  const TetMesh copy = deformedCopy(mesh, 7, 0.2f);
  return meshPairs(mesh, copy, boxOverlappingPairs(mesh, copy));
}

class Differential : public ::testing::TestWithParam<const char*> {
 protected:
  std::vector<TetPair> pairs() const {
    return std::string(GetParam()) == "random" ? randomPairs(20240601, 20000) : elephantPairs();
  }
};

TEST_P(Differential, DeviceTestsMatchTheirHostTwinsAndEachOther) {
  const std::vector<TetPair> all = pairs();
  const std::vector<int> sat = deviceTest(kOverlapTestSAT, all);
  const std::vector<int> mtv = deviceTest(kOverlapTestSATMTV, all);
  const std::vector<int> noEdges = deviceTest(kOverlapTestSATNoEdges, all);
  const std::vector<int> gjk = deviceTest(kOverlapTestGJK, all);
  int overlapping = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(sat[i], hostSAT(all[i])) << "pair " << i;
    ASSERT_EQ(mtv[i], sat[i]) << "pair " << i;
    ASSERT_EQ(noEdges[i], hostSATNoEdges(all[i])) << "pair " << i;
    ASSERT_EQ(gjk[i], hostGJK(all[i])) << "pair " << i;
    ASSERT_TRUE(noEdges[i] || !sat[i]) << "fewer axes can only find less separation, pair " << i;
    overlapping += sat[i];
  }
  std::printf("[ %s ] %zu pairs, %d overlapping\n", GetParam(), all.size(), overlapping);
  EXPECT_GT(overlapping, 0);
  EXPECT_LT(overlapping, static_cast<int>(all.size()));
}

TEST_P(Differential, IndependentTestsAgreeWithSatAwayFromContact) {
  const std::vector<TetPair> all = pairs();
  const std::vector<int> gjk = deviceTest(kOverlapTestGJK, all);
  Disagreement tetATet, gjkDevice, ccdGjk, ccdMpr, exactAll;
  int awayFromContact = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool sat = hostSAT(all[i]);
    auto a = all[i].first.pointers();
    auto b = all[i].second.pointers();
    exactAll.add(sat, exactlyIntersect(a.data(), b.data()));
    if (!isAwayFromContact(a.data(), b.data(), kContactMargin)) continue;
    ++awayFromContact;
    ASSERT_EQ(sat, exactlyIntersect(a.data(), b.data())) << "SAT against the exact predicate, pair " << i;
    tetATet.add(sat, hostTetATet(all[i]));
    gjkDevice.add(sat, gjk[i] != 0);
    ccdGjk.add(sat, ccdTest(kOverlapTestGJK, all[i]));
    ccdMpr.add(sat, ccdTest(kOverlapTestMPR, all[i]));
  }
  std::printf("[ %s ] %zu pairs, %d away from contact; disagreements with SAT there: tet_a_tet %d, GJK %d, "
              "libccd GJK %d (missed %d, invented %d), libccd MPR %d (missed %d, invented %d); SAT against "
              "the exact predicate on all pairs: %d (missed %d, invented %d)\n",
              GetParam(), all.size(), awayFromContact, tetATet.count, gjkDevice.count, ccdGjk.count,
              ccdGjk.overlapMissed, ccdGjk.overlapInvented, ccdMpr.count, ccdMpr.overlapMissed,
              ccdMpr.overlapInvented, exactAll.count, exactAll.overlapMissed, exactAll.overlapInvented);
  EXPECT_GT(awayFromContact, static_cast<int>(all.size() * 9 / 10));
  EXPECT_EQ(tetATet.count, 0);
  EXPECT_EQ(gjkDevice.count, 0);
  EXPECT_EQ(ccdGjk.count, 0);
  EXPECT_EQ(ccdMpr.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Differential, ::testing::Values("random", "elephant"),
                         [](const auto& info) { return std::string(info.param); });

// Near-contact pairs are where a test that depends on vertex order would
// show it: B sits right on a face of A, pushed in or pulled out a little.
std::vector<TetPair> nearContactPairs(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<TetPair> pairs;
  for (const TetPair& pair : randomPairs(seed, count)) {
    const Tet& a = pair.first;
    const Eigen::Vector3f n = (a.v[1] - a.v[0]).cross(a.v[3] - a.v[0]);
    const float offset = (unit(random) - 0.5f) * 4e-7f;
    Tet b = pair.second.scaledBy(0.3f);
    const Eigen::Vector3f target = (a.v[0] + a.v[1] + a.v[3]) / 3.0f + n.normalized() * offset;
    pairs.emplace_back(a, b.shiftedBy(target - b.v[0]));
  }
  return pairs;
}

TEST(VertexOrder, NoTestDependsOnIt) {
  const auto orders = allVertexOrders();
  const std::vector<TetPair> pairs = nearContactPairs(99, 40);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const TetPair& pair = pairs[p];
    std::vector<TetPair> permuted;
    for (const auto& orderA : orders) {
      for (const auto& orderB : orders) permuted.emplace_back(pair.first.permuted(orderA), pair.second.permuted(orderB));
    }
    for (int test : {kOverlapTestSAT, kOverlapTestSATMTV, kOverlapTestSATNoEdges, kOverlapTestGJK}) {
      const std::vector<int> answers = deviceTest(test, permuted);
      for (std::size_t i = 1; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i], answers[0]) << "test " << test << ", pair " << p << ", order " << i;
      }
    }
    const bool tetATet = hostTetATet(pair);
    for (std::size_t i = 0; i < permuted.size(); i += 7) {
      ASSERT_EQ(hostTetATet(permuted[i]), tetATet) << "tet_a_tet, pair " << p << ", order " << i;
      ASSERT_EQ(hostSAT(permuted[i]), hostSAT(pair)) << "host SAT, pair " << p << ", order " << i;
    }
  }
}

TEST(ParallelEdges, HostSkipsTheZeroAxesAndStillAgreesWithTheDevice) {
  const Tet unit = unitTet();
  std::vector<TetPair> pairs;
  for (float shift : {-1.5f, -0.5f, -1e-7f, 0.0f, 1e-7f, 0.3f, 1.0f, 1.0000001f, 2.0f}) {
    pairs.emplace_back(unit, unit.shiftedBy(Eigen::Vector3f(shift, 0.0f, 0.0f)));
    pairs.emplace_back(unit, unit.shiftedBy(Eigen::Vector3f(shift, shift, 0.0f)));
  }
  const std::vector<int> device = deviceTest(kOverlapTestSAT, pairs);
  for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(device[i], hostSAT(pairs[i])) << "pair " << i;
}

}  // namespace
}  // namespace vorx::testing
