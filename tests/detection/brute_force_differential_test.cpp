// The first complete answer against all-pairs references: on two deformed,
// overlapping copies of a tetrahedralised box, both brute-force launch
// shapes must find exactly the set of colliding tetrahedra of A and of B, and
// the same number of colliding pairs (and self-colliding pairs), as an
// all-pairs host loop with the same test. A partner may differ where several
// collide; the set of tetrahedra with a partner may not.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "detection_fixture.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::testing {
namespace {

// The host answer: tetrahedra of A and of B with at least one partner, the number of A×B pairs,
// and for each mesh its self-colliding lower indices and pair count.
struct Reference {
  std::set<int> a, b;
  int pairs = 0;
  std::set<int> selfA, selfB;  // lower-numbered tetrahedron of each self-colliding pair
  int selfPairsA = 0;
  int selfPairsB = 0;
};

using HostPairTest = bool (*)(const TetPair&);

// Uses closed intervals, so boxes that touch count as overlapping. The exact test runs only on
// pairs passing this filter.
bool boxesOverlap(const Tet& a, const Tet& b) {
  Eigen::Vector3f loA = a.v[0], hiA = a.v[0], loB = b.v[0], hiB = b.v[0];
  for (int k = 1; k < 4; ++k) {
    loA = loA.cwiseMin(a.v[k]);
    hiA = hiA.cwiseMax(a.v[k]);
    loB = loB.cwiseMin(b.v[k]);
    hiB = hiB.cwiseMax(b.v[k]);
  }
  return !(hiA.x() < loB.x() || loA.x() > hiB.x() || hiA.y() < loB.y() || loA.y() > hiB.y() || hiA.z() < loB.z() ||
           loA.z() > hiB.z());
}

// Starting j at i + 1 counts each unordered pair once and never pairs a tetrahedron with itself.
// For pair (2, 5), index 2 is recorded and pairs grows by 1.
void selfReference(const TetMesh& mesh, HostPairTest test, std::set<int>& lower, int& pairs) {
  for (std::size_t i = 0; i < mesh.tets.size(); ++i) {
    const Tet a = tetOf(mesh, i);
    for (std::size_t j = i + 1; j < mesh.tets.size(); ++j) {
      const Tet b = tetOf(mesh, j);
      if (boxesOverlap(a, b) && test({a, b})) {
        lower.insert(static_cast<int>(i));
        ++pairs;
      }
    }
  }
}

// Tests all |A|×|B| pairs. The sets drop repeats, while pairs counts every colliding pair.
Reference allPairs(const TetMesh& meshA, const TetMesh& meshB, HostPairTest test) {
  Reference r;
  for (std::size_t i = 0; i < meshA.tets.size(); ++i) {
    const Tet a = tetOf(meshA, i);
    for (std::size_t j = 0; j < meshB.tets.size(); ++j) {
      const Tet b = tetOf(meshB, j);
      if (boxesOverlap(a, b) && test({a, b})) {
        r.a.insert(static_cast<int>(i));
        r.b.insert(static_cast<int>(j));
        ++r.pairs;
      }
    }
  }
  selfReference(meshA, test, r.selfA, r.selfPairsA);
  selfReference(meshB, test, r.selfB, r.selfPairsB);
  return r;
}

/// checkCollisionGPR's partner lists, which the SAT references must match too.
std::pair<std::set<int>, std::set<int>> gpr(const TetMesh& a, const TetMesh& b, int overlapIndex) {
  std::vector<int> collidingA;
  std::vector<int> collidingB;
  ::testing::internal::CaptureStdout();
  // overlapIndex selects the test; 0 and 8 are used below. Printed output is discarded.
  ground_truth::CollisionDetectionTetrahedron().checkCollisionGPR(a.vertices, a.tets, b.vertices, b.tets, collidingA,
                                                                  collidingB, overlapIndex);
  ::testing::internal::GetCapturedStdout();
  return {colliding(collidingA), colliding(collidingB)};
}

// Copies one int2 per tetrahedron and keeps x, the partner or -1, which is the form colliding()
// reads.
std::vector<int> selfResults(const CollisionDetectionCuda& facade, int id) {
  const CollObjCuda& object = *facade.objects[static_cast<std::size_t>(id)];
  std::vector<int2> raw(object.m_data.numIndices);
  cudaMemcpy(raw.data(), object.m_data.d_indicesSelfCollision, raw.size() * sizeof(int2), cudaMemcpyDeviceToHost);
  std::vector<int> partners;
  for (const int2& r : raw) partners.push_back(r.x);
  return partners;
}

struct Scene {
  TetMesh a;
  TetMesh b;
};

// Two copies of a box of 3,072 tetrahedra, each deformed, B turned and moved
// halfway through A. Vertex noise of a third of a cell makes some
// tetrahedra of each copy intersect their own neighbours.
TetMesh jitteredGrid(unsigned seed) {
  TetMesh grid = boxGrid(8);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
  for (auto& v : grid.vertices) v += Eigen::Vector3f(jitter(random), jitter(random), jitter(random)) * (0.33f / 8);
  return grid;
}

// Built once on first use and shared by every test in this file.
const Scene& scene() {
  static const Scene s = Scene{deformedCopy(jitteredGrid(1), 21, 0.0f), deformedCopy(jitteredGrid(2), 22, 0.45f)};
  return s;
}

// Pairs a device overlap-test index with its host reference. SAT and SAT_MTV share hostSatPair, so
// both must yield the same sets.
struct Method {
  const char* name;
  int overlapTest;
  HostPairTest reference;
};

bool hostSatPair(const TetPair& pair) { return hostSAT(pair); }
bool hostNoEdgesPair(const TetPair& pair) { return hostSATNoEdges(pair); }
bool hostGjkPair(const TetPair& pair) { return hostGJK(pair); }

std::ostream& operator<<(std::ostream& out, const Method& m) { return out << m.name; }

class BruteForce : public ::testing::TestWithParam<std::tuple<Method, bool, bool>> {};

TEST_P(BruteForce, FindsExactlyTheReferenceSets) {
  const auto [method, loop, selfCollision] = GetParam();
  const Scene& s = scene();
  // The all-pairs result is cached per overlap test. The four loop/self instances of one method
  // therefore compute it only once.
  static std::map<int, Reference> references;
  if (!references.count(method.overlapTest)) {
    references[method.overlapTest] = allPairs(s.a, s.b, method.reference);
    const Reference& r = references[method.overlapTest];
    std::printf("[ %s ] %zu x %zu tetrahedra: %d colliding pairs (%zu of A, %zu of B), self-colliding pairs %d and %d\n",
                method.name, s.a.tets.size(), s.b.tets.size(), r.pairs, r.a.size(), r.b.size(), r.selfPairsA,
                r.selfPairsB);
  }
  const Reference& expected = references[method.overlapTest];
  // Guards the scene itself: without real collisions and self-collisions, matching sets would
  // prove nothing.
  ASSERT_GT(expected.pairs, 100) << "the scene must collide";
  ASSERT_GT(expected.selfPairsA + expected.selfPairsB, 0) << "the scene must self-collide";

  RegisteredPair pair(s.a, s.b);
  pair.run(loop, method.overlapTest, selfCollision);
  const CollisionData& data = pair.callback.collisionData;
  EXPECT_EQ(colliding(data.indicesCollisionA), expected.a);
  EXPECT_EQ(colliding(data.indicesCollisionB), expected.b);
  EXPECT_EQ(pair.facade.numCollisionPairs, expected.pairs);
  // The device may keep any partner. Each partner kept must still collide under the host test.
  for (std::size_t i = 0; i < data.indicesCollisionA.size(); ++i) {
    const int partner = data.indicesCollisionA[i];
    if (partner == -1) continue;
    ASSERT_TRUE(method.reference({tetOf(s.a, i), tetOf(s.b, static_cast<std::size_t>(partner))}))
        << "A's tetrahedron " << i << " has a partner it does not collide with";
  }
  if (selfCollision) {
    EXPECT_EQ(pair.facade.numSelfColPairsA, expected.selfPairsA);
    EXPECT_EQ(pair.facade.numSelfColPairsB, expected.selfPairsB);
    // Objects 0 and 1 are A and B in the order RegisteredPair added them.
    EXPECT_EQ(colliding(selfResults(pair.facade, 0)), expected.selfA);
    EXPECT_EQ(colliding(selfResults(pair.facade, 1)), expected.selfB);
  }
}

const Method kMethods[] = {{"SAT", kOverlapTestSAT, hostSatPair},
                           {"SAT_MTV", kOverlapTestSATMTV, hostSatPair},
                           {"GJK", kOverlapTestGJK, hostGjkPair},
                           {"SAT_no_edges", kOverlapTestSATNoEdges, hostNoEdgesPair}};

// Gives 4 × 2 × 2 = 16 instances, named for example GJK_loop_self.
INSTANTIATE_TEST_SUITE_P(Methods, BruteForce,
                         ::testing::Combine(::testing::ValuesIn(kMethods), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_loop" : "_no_loop") +
                                  (std::get<2>(info.param) ? "_self" : "");
                         });

TEST(BruteForceReference, CheckCollisionGPRGivesTheSameSets) {
  const Scene& s = scene();
  // Index 0 is checked against the SAT reference and index 8 against SAT without edge axes.
  for (const auto& [index, reference] : {std::pair{0, &hostSatPair}, std::pair{8, &hostNoEdgesPair}}) {
    const Reference expected = allPairs(s.a, s.b, reference);
    const auto [setA, setB] = gpr(s.a, s.b, index);
    EXPECT_EQ(setA, expected.a) << index;
    EXPECT_EQ(setB, expected.b) << index;
  }
}

TEST(BruteForceReference, OurGjkAgainstLibccdGjk) {
  const Scene& s = scene();
  const std::vector<TetPair> pairs = meshPairs(s.a, s.b, boxOverlappingPairs(s.a, s.b));
  int differ = 0;
  int touching = 0;
  for (const TetPair& pair : pairs) {
    if (hostGJK(pair) == ccdTest(kOverlapTestGJK, pair)) continue;
    ++differ;
    if (hostSAT(pair) == hostGJK(pair)) ++touching;
  }
  std::printf("[ GJK ] %zu box pairs: ours and libccd's differ on %d (%d of them where ours agrees with SAT)\n",
              pairs.size(), differ, touching);
  // Allows at most one disagreement per thousand box pairs. With integer division, fewer than 1000
  // pairs allow none.
  EXPECT_LE(differ, static_cast<int>(pairs.size() / 1000));
}

}  // namespace
}  // namespace vorx::testing
