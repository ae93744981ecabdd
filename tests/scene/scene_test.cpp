// The scene against a brute force over all tetrahedron pairs with the same
// pair test, frame after frame; its filters, body changes, pair buffer
// growth, memory bound, errors and independence.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <limits>
#include <thread>

#include "exact_predicate.hpp"
#include "scene_fixture.hpp"
#include "support/test_names.hpp"

namespace vorx::testing {
namespace {

// One differential run: `seed` drives `randomBodies`, `crumple`, `deform` and the shuffle.
// `bodies`, `maxBoxes` and `sizeSpread` go straight to `randomBodies`. `self` and `test` are
// handed both to the scene and to the brute force, so the two sides are always judged under the
// same filter and the same pair test.
struct DifferentialCase {
  const char* name;
  unsigned seed;
  int bodies;
  int maxBoxes;
  float sizeSpread;
  SelfCollision self;
  PairTest test;
  /// Each body's tetrahedra in a random order: the scene stores them in
  /// its own order, and must answer in the caller's numbering whatever it is.
  bool shuffled = false;
};

// Copies the flat index array into rows of four so that `std::shuffle` moves whole tetrahedra,
// keeping each one's vertex order, then copies the rows back. One generator serves every body, so
// each body gets its own permutation, and the same seed always gives the same permutations.
void shuffleTetrahedra(std::vector<SceneBody>& bodies, unsigned seed) {
  std::mt19937 rng(seed);
  for (SceneBody& body : bodies) {
    std::vector<std::array<std::int32_t, 4>> tets(body.numTets());
    std::memcpy(tets.data(), body.tets.data(), body.tets.size() * sizeof(std::int32_t));
    std::shuffle(tets.begin(), tets.end(), rng);
    std::memcpy(body.tets.data(), tets.data(), body.tets.size() * sizeof(std::int32_t));
  }
}

class SceneDifferential : public ::testing::TestWithParam<DifferentialCase> {};

// Each case runs three frames on one scene: the positions as built, then two deformations seeded
// `seed + frame`. The deformed positions are pushed into the existing scene rather than a rebuilt
// one, so state carried between frames is exercised. `ASSERT_EQ` stops at the first frame that
// differs.
TEST_P(SceneDifferential, FindsExactlyTheBruteForcePairsOnEveryFrame) {
  const DifferentialCase& c = GetParam();
  std::vector<SceneBody> bodies = randomBodies(c.seed, c.bodies, c.maxBoxes, c.sizeSpread);
  // Crumpled bodies, so that they intersect themselves.
  if (c.self != SelfCollision::kOff) crumple(bodies, c.seed, 0.15f);
  // The shuffle comes after crumpling and before the scene is built, so both the scene and the
  // brute force see the shuffled numbering. The expected pairs are therefore already in the
  // caller's order.
  if (c.shuffled) shuffleTetrahedra(bodies, c.seed);
  Scene scene = sceneOf(bodies);
  DetectOptions options;
  options.selfCollision = c.self;
  options.test = c.test;
  std::size_t found = 0;
  std::size_t selfPairs = 0;
  for (int frame = 0; frame < 3; ++frame) {
    if (frame > 0) {
      deform(bodies, c.seed + frame, 0.05f);
      // Every body gets its new positions before `detect`; a body left out would be tested against
      // stale positions while the brute force uses the new ones.
      for (std::size_t b = 0; b < bodies.size(); ++b) scene.setPositions(static_cast<BodyId>(b), bodies[b].positions);
    }
    const ContactView view = scene.detect(options);
    // The brute force is recomputed every frame from the same deformed `bodies` the scene was just
    // given.
    const std::vector<PairTuple> expected = bruteForcePairs(bodies, c.test, c.self);
    ASSERT_EQ(pairsOf(view), expected) << "frame " << frame;
    found += expected.size();
    // Counts pairs inside a single body (`a == b`), so a self-collision case that never produced
    // one fails below instead of only testing pairs between bodies.
    for (const auto& [a, i, b, j] : expected) selfPairs += a == b;
  }
  EXPECT_GT(found, 0u) << "a case whose bodies never touch tests nothing";
  if (c.self != SelfCollision::kOff) EXPECT_GT(selfPairs, 0u);
}

// Each case's `name` becomes its test name, so names must be unique and valid identifiers. Cases
// with self collision off skip crumpling. Only the last case sets `shuffled`.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneDifferential,
    ::testing::Values(
        DifferentialCase{"two_bodies", 1, 2, 8, 1.0f, SelfCollision::kOff, PairTest::kSat},
        DifferentialCase{"sixteen_bodies", 2, 16, 5, 2.0f, SelfCollision::kOff, PairTest::kSat},
        DifferentialCase{"three_hundred_small_bodies", 3, 300, 2, 2.0f, SelfCollision::kOff, PairTest::kSat},
        DifferentialCase{"sizes_spanning_1024", 4, 24, 4, 1024.0f, SelfCollision::kOff, PairTest::kSat},
        DifferentialCase{"self_skip_shared_vertex", 5, 6, 5, 2.0f, SelfCollision::kSkipSharedVertex, PairTest::kSat},
        DifferentialCase{"self_skip_shared_face", 6, 6, 5, 2.0f, SelfCollision::kSkipSharedFace, PairTest::kSat},
        DifferentialCase{"self_all", 7, 4, 4, 2.0f, SelfCollision::kAll, PairTest::kSat},
        DifferentialCase{"sat_mtv", 8, 8, 4, 4.0f, SelfCollision::kOff, PairTest::kSatMtv},
        DifferentialCase{"gjk", 9, 8, 4, 4.0f, SelfCollision::kSkipSharedVertex, PairTest::kGjk},
        DifferentialCase{"sat_faces", 10, 8, 4, 4.0f, SelfCollision::kOff, PairTest::kSatFaces},
        DifferentialCase{"shuffled_self_skip_shared_face", 11, 6, 5, 2.0f, SelfCollision::kSkipSharedFace,
                         PairTest::kSat, true}),
    [](const ::testing::TestParamInfo<DifferentialCase>& info) { return std::string(info.param.name); });

TEST(SceneExactness, EveryPairAwayFromContactIsDecidedAsExactArithmeticDecidesIt) {
  // Frames of a deforming scene: every box-overlapping pair of proper
  // tetrahedra that stays on its side of contact when one of them grows or
  // shrinks by a thousandth must be reported exactly when CGAL's exact
  // predicate says the two intersect.
  std::vector<SceneBody> bodies = randomBodies(19, 12, 4, 4.0f);
  // Crumpled so that proper tetrahedra of the same body overlap. `kSkipSharedVertex` keeps those
  // that share no vertex among the candidates checked below.
  crumple(bodies, 19, 0.1f);
  Scene scene = sceneOf(bodies);
  DetectOptions options;
  options.selfCollision = SelfCollision::kSkipSharedVertex;
  int decided = 0;
  for (int frame = 0; frame < 2; ++frame) {
    if (frame > 0) {
      deform(bodies, 190 + frame, 0.05f);
      for (std::size_t b = 0; b < bodies.size(); ++b) scene.setPositions(static_cast<BodyId>(b), bodies[b].positions);
    }
    const std::vector<PairTuple> reported = pairsOf(scene.detect(options));
    // A set, so each candidate pair is looked up in the reported answer by value.
    const std::set<PairTuple> found(reported.begin(), reported.end());
    // The loop runs over the box-overlapping candidates under the same self-collision filter, not
    // over the reported pairs. Every candidate that passes the filters below is compared against
    // the scene's answer both ways.
    for (const auto& [a, i, b, j] : boxOverlappingPairs(bodies, options.selfCollision)) {
      std::array<Eigen::Vector3f, 4> va, vb;
      for (int k = 0; k < 4; ++k) {
        // Each tetrahedron's `k`-th index `v` names a vertex whose coordinates start at
        // `positions[3 * v]`. The cast widens to `size_t` before the multiplication.
        const float* p = &bodies[a].positions[3 * static_cast<std::size_t>(bodies[a].tets[4 * i + k])];
        const float* q = &bodies[b].positions[3 * static_cast<std::size_t>(bodies[b].tets[4 * j + k])];
        va[k] = Eigen::Vector3f(p[0], p[1], p[2]);
        vb[k] = Eigen::Vector3f(q[0], q[1], q[2]);
      }
      const Eigen::Vector3f* A[4] = {&va[0], &va[1], &va[2], &va[3]};
      const Eigen::Vector3f* B[4] = {&vb[0], &vb[1], &vb[2], &vb[3]};
      // Flat tetrahedra are skipped because the exact test takes only proper ones. Pairs within a
      // thousandth of touching are skipped because there a float test may round either way.
      if (isDegenerate(A) || isDegenerate(B) || !isAwayFromContact(A, B, 1e-3f)) continue;
      ++decided;
      // Equality of the two booleans fails both a missed intersection and a reported pair that
      // does not intersect.
      ASSERT_EQ(found.count({a, i, b, j}) == 1, exactlyIntersect(A, B))
          << "frame " << frame << ": body " << a << " tetrahedron " << i << ", body " << b << " tetrahedron " << j;
    }
  }
  // Guards against the skips above leaving too few decided pairs for the test to mean anything.
  EXPECT_GT(decided, 1000);
}

TEST(SceneFilters, GroupsMasksAndPredicateSkipTheirBodyPairs) {
  const std::vector<SceneBody> bodies = randomBodies(11, 12, 3, 2.0f);
  Scene scene = sceneOf(bodies);
  // Bodies 0-5 in group 1, 6-11 in group 2; group 2 ignores group 2.
  for (BodyId b = 6; b < 12; ++b) scene.setCollisionFilter(b, 2u, 1u);
  DetectOptions options;
  options.selfCollision = SelfCollision::kSkipSharedVertex;
  options.bodyPairFilter = [](BodyId a, BodyId b) { return a != 3 && b != 3; };  // body 3 out, itself included
  const auto allowed = [](int a, int b) { return a != 3 && b != 3 && (a < 6 || b < 6); };
  const std::vector<PairTuple> expected =
      bruteForcePairs(bodies, PairTest::kSat, SelfCollision::kSkipSharedVertex, allowed);
  EXPECT_EQ(pairsOf(scene.detect(options)), expected);
  // A non-empty expectation keeps the test from passing on a scene whose filters remove every
  // pair.
  EXPECT_FALSE(expected.empty());
}

TEST(SceneBodies, RemovedBodiesLeaveTheOthersAndTheirIds) {
  std::vector<SceneBody> bodies = randomBodies(12, 8, 3, 2.0f);
  Scene scene = sceneOf(bodies);
  // Detects once first, so the removals and the addition happen on a scene that already holds
  // built state.
  scene.detect();
  scene.removeBody(2);
  scene.removeBody(5);
  const BodyId added = scene.addBody(bodies[2].tets, bodies[2].numVertices());
  // Ids 2 and 5 have been freed, yet the new body gets 8, the next after the highest id handed
  // out.
  EXPECT_EQ(added, 8);
  // `addBody` takes indices and a vertex count only, so `detect` must refuse to run until the
  // body's positions are set.
  EXPECT_THROW(scene.detect(), std::logic_error) << "the new body has no positions yet";
  scene.setPositions(added, bodies[2].positions);
  // The same bodies under their new ids: 0 1 3 4 6 7 8.
  const std::vector<int> ids{0, 1, 3, 4, 6, 7, 8};
  std::vector<SceneBody> kept;
  // `kept[k]` is the body under scene id `ids[k]`; id 8 carries body 2's mesh and positions again.
  for (int id : ids) kept.push_back(bodies[id == 8 ? 2 : id]);
  std::vector<PairTuple> expected;
  for (auto [a, i, b, j] : bruteForcePairs(kept, PairTest::kSat, SelfCollision::kOff)) {
    // Brute-force indices are positions in `kept`, mapped back to scene ids: for example, kept
    // index 6 becomes id 8 and index 2 becomes id 3.
    expected.emplace_back(ids[a], i, ids[b], j);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pairsOf(scene.detect()), expected);
  // The live ids are listed in ascending order, without the removed 2 and 5.
  EXPECT_EQ(scene.bodies(), std::vector<BodyId>(ids.begin(), ids.end()));
}

TEST(ScenePairBuffer, GrowsAndLosesNoPairWhenAFrameBringsMorePairs) {
  // Frame 0: bodies far apart; frame 1: all of them in one place.
  std::vector<SceneBody> bodies = randomBodies(13, 6, 6, 1.0f);
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    // Shifts body `b` along x by `10 * b`; the first `detect` expects this layout to give no pair
    // at all.
    for (std::size_t i = 0; i < bodies[b].positions.size(); i += 3) bodies[b].positions[i] += 10.0f * b;
  }
  Scene scene = sceneOf(bodies);
  EXPECT_EQ(scene.detect().size(), 0u);
  std::vector<SceneBody> stacked = bodies;
  for (std::size_t b = 0; b < stacked.size(); ++b) {
    // Undoes the shift, returning every body to where `randomBodies` put it, so the second frame
    // brings many pairs at once.
    for (std::size_t i = 0; i < stacked[b].positions.size(); i += 3) stacked[b].positions[i] -= 10.0f * b;
    scene.setPositions(static_cast<BodyId>(b), stacked[b].positions);
  }
  const std::vector<PairTuple> expected = bruteForcePairs(stacked, PairTest::kSat, SelfCollision::kOff);
  ASSERT_GT(expected.size(), 1024u) << "more pairs than the first buffer holds";
  EXPECT_EQ(pairsOf(scene.detect()), expected);
  // Two `detect` calls have run, and the count must be exactly 2, so the larger frame is handled
  // within its single call despite the buffer growth.
  EXPECT_EQ(scene.stats().walks, 2);
  // The arrays grown for the larger frame must still fit the scene's own bound.
  EXPECT_LE(scene.deviceBytes(), scene.deviceBytesBound());
  // And back: the arrays kept from the larger frame hold only this one's pairs.
  for (std::size_t b = 0; b < bodies.size(); ++b) scene.setPositions(static_cast<BodyId>(b), bodies[b].positions);
  EXPECT_EQ(scene.detect().size(), 0u);
}

TEST(SceneMemory, StaysWithinItsBoundAcrossFramesAndBodyChanges) {
  std::vector<SceneBody> bodies = randomBodies(14, 40, 4, 4.0f);
  Scene scene = sceneOf(bodies);
  DetectOptions options;
  // The fuller detail level is requested so that the contact and volume outputs are allocated as
  // well.
  options.detail = ContactDetail::kContactsAndVolumes;
  options.selfCollision = SelfCollision::kSkipSharedVertex;
  scene.detect(options);
  EXPECT_LE(scene.deviceBytes(), scene.deviceBytesBound());
  // Removes ids 0 to 29, leaving 10 of the 40 bodies. The bound now describes the smaller scene,
  // so memory kept from the first frame must fit it.
  for (BodyId b = 0; b < 30; ++b) scene.removeBody(b);
  scene.detect(options);
  EXPECT_LE(scene.deviceBytes(), scene.deviceBytesBound());
}

TEST(SceneErrors, BadInputThrowsAndChangesNothing) {
  const std::vector<SceneBody> bodies = randomBodies(15, 3, 2, 1.0f);
  Scene scene = sceneOf(bodies);
  const std::vector<PairTuple> before = pairsOf(scene.detect());
  std::vector<float> nan = bodies[0].positions;
  // Index 4 is the y coordinate of vertex 1.
  nan[4] = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::int32_t> outOfRange = bodies[0].tets;
  // An index equal to the vertex count is one past the last valid vertex.
  outOfRange[2] = static_cast<std::int32_t>(bodies[0].numVertices());
  std::vector<std::int32_t> negative = bodies[0].tets;
  negative[0] = -1;
  std::vector<float> huge = bodies[1].positions;
  // Each value is finite, but their difference exceeds the largest float, so the span of the scene
  // is not representable.
  huge[0] = -3e38f;
  huge[3] = 3e38f;

  EXPECT_THROW(scene.setPositions(0, nan), std::invalid_argument);
  // Three extra floats, one vertex more than body 0 has.
  EXPECT_THROW(scene.setPositions(0, std::vector<float>(bodies[0].positions.size() + 3)), std::invalid_argument);
  // 42 is no id in a three-body scene.
  EXPECT_THROW(scene.setPositions(42, bodies[0].positions), std::out_of_range);
  EXPECT_THROW(scene.addBody(outOfRange, bodies[0].numVertices()), std::invalid_argument);
  EXPECT_THROW(scene.addBody(negative, bodies[0].numVertices()), std::invalid_argument);
  EXPECT_THROW(scene.addBody(nullptr, 3, 4), std::invalid_argument);
  EXPECT_THROW(scene.removeBody(42), std::out_of_range);
  EXPECT_THROW(scene.setCollisionFilter(42, 1, 1), std::out_of_range);
  DetectOptions unknown;
  // A `PairTest` value that `detect` must reject.
  unknown.test = static_cast<PairTest>(5);
  EXPECT_THROW(scene.detect(unknown), std::invalid_argument);
  // After every rejected call the scene still has three bodies and gives the same pairs, so failed
  // calls had no partial effect.
  EXPECT_EQ(scene.bodyCount(), 3u);
  EXPECT_EQ(pairsOf(scene.detect()), before);

  scene.setPositions(1, huge);  // finite, but the scene spans more than the float range
  // `setPositions` accepts the finite values, and the failure is reported by `detect`, which sees
  // the whole span.
  EXPECT_THROW(scene.detect(), std::invalid_argument);
}

TEST(SceneEdgeCases, EmptyScenesBodiesAndCollapsedTetrahedra) {
  Scene empty;
  EXPECT_EQ(empty.detect().size(), 0u);
  // A body with no vertices and no tetrahedra, given its empty positions, must leave the empty
  // scene's answer empty.
  const BodyId none = empty.addBody(nullptr, 0, 0);
  empty.setPositions(none, nullptr, 0);
  EXPECT_EQ(empty.detect().size(), 0u);

  // Bodies whose tetrahedra collapse to a point, onto a line and into a plane
  // in the middle of a normal body.
  std::vector<SceneBody> bodies = randomBodies(16, 2, 4, 1.0f);
  SceneBody collapsed;
  collapsed.positions = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.6f, 0.6f, 0.9f, 0.4f, 0.2f, 1.0f, 1.0f, 0.1f};
  // The collapsed body's tetrahedra repeat vertex indices, and vertices 0 and 1 share one
  // position.
  collapsed.tets = {0, 1, 0, 1, 0, 2, 3, 2, 0, 2, 3, 4};
  bodies.push_back(collapsed);
  Scene scene = sceneOf(bodies);
  // `kAll` also pairs the collapsed tetrahedra with each other inside their own body.
  for (SelfCollision self : {SelfCollision::kOff, SelfCollision::kAll}) {
    DetectOptions options;
    options.selfCollision = self;
    options.detail = ContactDetail::kContactsAndVolumes;
    const ContactView view = scene.detect(options);
    EXPECT_EQ(pairsOf(view), bruteForcePairs(bodies, PairTest::kSat, self));
    for (std::size_t k = 0; k < view.size(); ++k) {
      // Even for degenerate pairs, every depth and volume must be a finite non-negative number and
      // every centroid and normal finite.
      EXPECT_TRUE(std::isfinite(view.depths[k]) && view.depths[k] >= 0.0f);
      EXPECT_TRUE(std::isfinite(view.volumes[k]) && view.volumes[k] >= 0.0f);
      EXPECT_TRUE(std::isfinite(view.centroids[k].x) && std::isfinite(view.normals[k].x));
    }
  }
}

TEST(SceneIndependence, TwoScenesOnTwoThreadsGiveTheirOwnAnswers) {
  const std::vector<SceneBody> first = randomBodies(17, 20, 4, 2.0f);
  const std::vector<SceneBody> second = randomBodies(18, 30, 3, 4.0f);
  // The expected answers come from fresh scenes on the main thread, before either worker starts.
  const std::vector<PairTuple> expectedFirst = pairsOf(sceneOf(first).detect());
  const std::vector<PairTuple> expectedSecond = pairsOf(sceneOf(second).detect());
  std::vector<PairTuple> gotFirst, gotSecond;
  std::thread a([&] {
    Scene scene = sceneOf(first);
    // Each thread owns its scene and writes only its own result, which is read only after `join`.
    // Five `detect` calls per scene repeat the work while the other thread runs.
    for (int i = 0; i < 5; ++i) gotFirst = pairsOf(scene.detect());
  });
  std::thread b([&] {
    Scene scene = sceneOf(second);
    for (int i = 0; i < 5; ++i) gotSecond = pairsOf(scene.detect());
  });
  a.join();
  b.join();
  EXPECT_EQ(gotFirst, expectedFirst);
  EXPECT_EQ(gotSecond, expectedSecond);
}

}  // namespace
}  // namespace vorx::testing
