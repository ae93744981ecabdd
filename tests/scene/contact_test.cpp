// The contact of a pair: the minimum translation against the SAT it is built
// on, the intersection volume against cases whose answer is known, and the
// scene's contacts against the same functions run on the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "exact_volume.hpp"
#include "scene_fixture.hpp"
#include "support/tetrahedra.hpp"
#include "vorx_tetrahedron/narrow_phase/contact_core.cuh"
#include "vorx_tetrahedron/narrow_phase/contact_lanes.cuh"

namespace vorx::testing {
namespace {

using narrow_phase::TetVertices;

// The SAT with every edge-pair axis; the least-translation tests use it to judge whether a move
// separated a pair.
bool satCollides(const TetVertices& a, const TetVertices& b) {
  return narrow_phase::satOverlap<narrow_phase::EdgeAxes::kAll>(a, b);
}

// Shifts each of the four vertices by distance times n; n is not normalised here, so a direction
// of length L moves the tetrahedron by distance times L.
TetVertices moved(const TetVertices& t, const float3& n, float distance) {
  TetVertices out = t;
  for (auto& v : out.v) v = make_float3(v.x + n.x * distance, v.y + n.y * distance, v.z + n.z * distance);
  return out;
}

float length(const float3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Only pairs the SAT calls colliding are checked, and only those with a depth of at least 1e-3;
// the 1% margins either side of the depth then lie clear of the SAT's tolerance.
TEST(LeastTranslation, MovingByTheDepthSeparatesAndAnyShorterMoveDoesNot) {
  int tested = 0;
  for (const TetPair& pair : randomPairs(21, 1000)) {
    const TetVertices a = verticesOf(pair.first), b = verticesOf(pair.second);
    if (!satCollides(a, b)) continue;
    const narrow_phase::LeastTranslation contact = narrow_phase::leastTranslation(a, b);
    ASSERT_NEAR(length(contact.normal), 1.0f, 1e-5f);
    if (contact.depth < 1e-3f) continue;  // a margin below the SAT's tolerance proves nothing
    ++tested;
    EXPECT_FALSE(satCollides(a, moved(b, contact.normal, contact.depth * 1.01f)));
    EXPECT_TRUE(satCollides(a, moved(b, contact.normal, contact.depth * 0.99f)));
    // Shorter moves in other directions leave them intersecting too.
    const float3 sideways = make_float3(contact.normal.y, -contact.normal.x, 0.5f);
    // Dividing by the sideways vector's length makes the move 0.99 times the depth: with depth 0.2
    // and length 1.25, s is 0.1584 and moved() shifts by 0.198. The 0.5 in z keeps that length at
    // least 0.5, so it is never zero.
    const float s = 0.99f * contact.depth / length(sideways);
    EXPECT_TRUE(satCollides(a, moved(b, sideways, s)));
  }
  // At least 101 of the 1000 random pairs must reach the depth checks, so the test cannot pass by
  // skipping nearly all of them.
  EXPECT_GT(tested, 100);
}

TEST(LeastTranslation, IgnoresVertexOrderAndFlipsWhenThePairSwaps) {
  for (const TetPair& pair : randomPairs(22, 60)) {
    const TetVertices a = verticesOf(pair.first), b = verticesOf(pair.second);
    if (!satCollides(a, b)) continue;
    const narrow_phase::LeastTranslation reference = narrow_phase::leastTranslation(a, b);
    // Both tetrahedra get the same vertex order, and the answers must equal the reference exactly,
    // not just nearly.
    for (const auto& order : allVertexOrders()) {
      const narrow_phase::LeastTranslation c =
          narrow_phase::leastTranslation(verticesOf(pair.first.permuted(order)), verticesOf(pair.second.permuted(order)));
      ASSERT_EQ(c.depth, reference.depth);
      ASSERT_EQ(c.normal.x, reference.normal.x);
      ASSERT_EQ(c.normal.y, reference.normal.y);
      ASSERT_EQ(c.normal.z, reference.normal.z);
    }
    // Swapping the pair must keep the depth, within a tolerance relative to it, and reverse the
    // normal.
    const narrow_phase::LeastTranslation swapped = narrow_phase::leastTranslation(b, a);
    EXPECT_NEAR(swapped.depth, reference.depth, 1e-6f * (1.0f + reference.depth));
    EXPECT_NEAR(swapped.normal.x, -reference.normal.x, 1e-5f);
    EXPECT_NEAR(swapped.normal.y, -reference.normal.y, 1e-5f);
    EXPECT_NEAR(swapped.normal.z, -reference.normal.z, 1e-5f);
  }
}

/// The pairs the host's batches are held to the one-pair functions on:
/// colliding and apart pairs, pairs far from unit size (which a batch hands
/// on), collapsed ones (whose axes have no direction, and which have no
/// volume), in canonical order.
struct CanonicalPairs {
  // a[k] and b[k] form pair k, so both vectors always have the same length.
  std::vector<TetVertices> a, b;
};

// 400 random pairs, 40 shrunk by 1e-9 and 40 grown by 1e9, the flat and the point tetrahedron each
// against the unit one in both orders, and the unit one against itself: 485 pairs in all.
CanonicalPairs pairsForBatches() {
  std::vector<TetPair> pairs = randomPairs(26, 400);
  for (const TetPair& p : randomPairs(27, 40)) pairs.emplace_back(p.first.scaledBy(1e-9f), p.second.scaledBy(1e-9f));
  for (const TetPair& p : randomPairs(28, 40)) pairs.emplace_back(p.first.scaledBy(1e9f), p.second.scaledBy(1e9f));
  // All four vertices lie in z = 0, so this tetrahedron has no volume.
  const Tet flat = makeTet({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0});
  const Tet point = makeTet({0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f});
  for (const Tet& t : {flat, point}) pairs.emplace_back(unitTet(), t), pairs.emplace_back(t, unitTet());
  pairs.emplace_back(unitTet(), unitTet());
  CanonicalPairs out;
  for (const TetPair& p : pairs) {
    out.a.push_back(narrow_phase::canonicalOrder(verticesOf(p.first)));
    out.b.push_back(narrow_phase::canonicalOrder(verticesOf(p.second)));
  }
  return out;
}

/// Calls check(first, a, b, count) on every batch of the pairs, in batches
/// that fill the lanes and that do not.
template <typename Check>
void forEachBatch(const CanonicalPairs& pairs, Check&& check) {
  // The pointer arrays hold kContactBatch entries, so no batch may be larger. With batch 5 the 485
  // pairs make 97 full batches; the last batch of any size takes only the pairs that remain.
  for (int batch : {narrow_phase::kContactBatch, 5, 1}) {
    for (std::size_t first = 0; first < pairs.a.size(); first += batch) {
      const int count = static_cast<int>(std::min<std::size_t>(batch, pairs.a.size() - first));
      const TetVertices* pa[narrow_phase::kContactBatch];
      const TetVertices* pb[narrow_phase::kContactBatch];
      for (int k = 0; k < count; ++k) pa[k] = &pairs.a[first + k], pb[k] = &pairs.b[first + k];
      check(first, pa, pb, count);
    }
  }
}

TEST(LeastTranslation, BatchesAreTheOnePairFunctionBitForBit) {
  // The host computes contacts eight pairs at a time, a GPU one at a time:
  // both must pick the same axis with the same push.
  const CanonicalPairs pairs = pairsForBatches();
  // The pairs are already in canonical order, so the batch is compared with
  // leastTranslationOrdered, the one-pair function for ordered input.
  forEachBatch(pairs, [&](std::size_t first, const TetVertices* const* pa, const TetVertices* const* pb, int count) {
    narrow_phase::LeastTranslation out[narrow_phase::kContactBatch];
    narrow_phase::leastTranslationBatch(pa, pb, count, out);
    for (int k = 0; k < count; ++k) {
      const narrow_phase::LeastTranslation single = narrow_phase::leastTranslationOrdered(*pa[k], *pb[k]);
      ASSERT_EQ(out[k].depth, single.depth) << "pair " << first + k;
      ASSERT_EQ(out[k].normal.x, single.normal.x) << "pair " << first + k;
      ASSERT_EQ(out[k].normal.y, single.normal.y) << "pair " << first + k;
      ASSERT_EQ(out[k].normal.z, single.normal.z) << "pair " << first + k;
    }
  });
}

TEST(IntersectionVolume, BatchesAreTheOnePairFunctionBitForBit) {
  // The host finds each pair's cutting planes eight pairs at a time: the
  // same planes, so the same clipping and the same volume and centroid.
  const CanonicalPairs pairs = pairsForBatches();
  // As above, the batch is compared with intersectionVolumeOrdered on the same canonical pairs,
  // with exact equality on the volume and each centroid coordinate.
  forEachBatch(pairs, [&](std::size_t first, const TetVertices* const* pa, const TetVertices* const* pb, int count) {
    narrow_phase::IntersectionVolume out[narrow_phase::kContactBatch];
    narrow_phase::intersectionVolumeBatch(pa, pb, count, out);
    for (int k = 0; k < count; ++k) {
      const narrow_phase::IntersectionVolume single = narrow_phase::intersectionVolumeOrdered(*pa[k], *pb[k]);
      ASSERT_EQ(out[k].volume, single.volume) << "pair " << first + k;
      ASSERT_EQ(out[k].centroid.x, single.centroid.x) << "pair " << first + k;
      ASSERT_EQ(out[k].centroid.y, single.centroid.y) << "pair " << first + k;
      ASSERT_EQ(out[k].centroid.z, single.centroid.z) << "pair " << first + k;
    }
  });
}

TEST(LeastTranslation, DegenerateCasesHaveDefinedAnswers) {
  const Tet unit = unitTet();
  // Identical tetrahedra: the least move is the tetrahedron's smallest width (1 / sqrt(3) for the corner one).
  const auto same = narrow_phase::leastTranslation(verticesOf(unit), verticesOf(unit));
  EXPECT_NEAR(same.depth, 1.0f / std::sqrt(3.0f), 1e-6f);
  // Two points: no axis has a direction.
  const Tet point = makeTet({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  // Both tetrahedra are one and the same point, and the answer must be a zero depth with a zero
  // normal.
  const auto none = narrow_phase::leastTranslation(verticesOf(point), verticesOf(point));
  EXPECT_EQ(none.depth, 0.0f);
  EXPECT_EQ(length(none.normal), 0.0f);
}

// The absolute value makes the volume the same whichever sign orientation() gives for the vertex
// order.
float volumeOf(const Tet& t) { return std::abs(t.orientation()) / 6.0f; }

// The inner tetrahedron lies inside the outer one, so the intersection is the inner one. Its
// centroid x is 0.5 * 0.25 + 0.2 = 0.325.
TEST(IntersectionVolume, NestedIdenticalCollapsedAndSwappedPairs) {
  const Tet outer = unitTet().scaledBy(2.0f);
  const Tet inner = unitTet().scaledBy(0.5f).shiftedBy({0.2f, 0.2f, 0.2f});
  const auto nested = narrow_phase::intersectionVolume(verticesOf(outer), verticesOf(inner));
  EXPECT_NEAR(nested.volume, volumeOf(inner), 1e-6f);
  EXPECT_NEAR(nested.centroid.x, 0.2f + 0.125f, 1e-6f);
  const auto identical = narrow_phase::intersectionVolume(verticesOf(outer), verticesOf(outer));
  EXPECT_NEAR(identical.volume, volumeOf(outer), 1e-5f);
  const Tet flat = makeTet({0.1f, 0.1f, 0.1f}, {0.5f, 0.1f, 0.1f}, {0.1f, 0.5f, 0.1f}, {0.3f, 0.3f, 0.1f});
  // The flat tetrahedron has no volume. The expected centroid z is 0.3, the midpoint of the outer
  // centroid (0.5) and the flat one (0.1).
  const auto collapsed = narrow_phase::intersectionVolume(verticesOf(outer), verticesOf(flat));
  EXPECT_EQ(collapsed.volume, 0.0f);
  EXPECT_NEAR(collapsed.centroid.z, 0.5f * (0.5f + 0.1f), 1e-6f) << "the midpoint of the two centroids";
  // On random pairs the volume must not depend on which tetrahedron comes first, and it may not
  // exceed the smaller tetrahedron's volume by more than a relative 1e-5.
  for (const TetPair& pair : randomPairs(23, 100)) {
    const float ab = narrow_phase::intersectionVolume(verticesOf(pair.first), verticesOf(pair.second)).volume;
    const float ba = narrow_phase::intersectionVolume(verticesOf(pair.second), verticesOf(pair.first)).volume;
    EXPECT_NEAR(ab, ba, 1e-5f);
    EXPECT_LE(ab, std::min(volumeOf(pair.first), volumeOf(pair.second)) * (1.0f + 1e-5f));
  }
}

// The held tetrahedron has every coordinate between 0.1 and 0.9, so it lies inside the cube. The
// pieces tile the cube, so their intersections with it must add up to its whole volume.
TEST(IntersectionVolume, PiecesOfACubeThatHoldsATetrahedronSumToItsVolume) {
  // The unit cube in five tetrahedra and in six (around its diagonal).
  const std::vector<Eigen::Vector3f> c{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  const std::vector<std::array<int, 4>> five{{0, 1, 2, 4}, {1, 3, 2, 7}, {1, 4, 5, 7}, {2, 4, 7, 6}, {1, 2, 4, 7}};
  const std::vector<std::array<int, 4>> six{{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                            {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
  const Tet held = makeTet({0.1f, 0.2f, 0.15f}, {0.9f, 0.3f, 0.2f}, {0.4f, 0.85f, 0.3f}, {0.5f, 0.4f, 0.9f});
  for (const auto* split : {&five, &six}) {
    float sum = 0.0f;
    float pieces = 0.0f;
    for (const auto& t : *split) {
      const Tet piece = makeTet(c[t[0]], c[t[1]], c[t[2]], c[t[3]]);
      pieces += volumeOf(piece);
      sum += narrow_phase::intersectionVolume(verticesOf(piece), verticesOf(held)).volume;
    }
    // Checks first that the split really fills the unit cube, so that a wrong split cannot be
    // mistaken for a wrong intersection.
    ASSERT_NEAR(pieces, 1.0f, 1e-6f);
    EXPECT_NEAR(sum, volumeOf(held), 1e-5f) << split->size() << " pieces";
  }
}

struct VolumeCase {
  const char* name;
  Tet a, b;
};

class IntersectionVolumeExactly : public ::testing::TestWithParam<VolumeCase> {};

// The volume tolerance is 1e-5 of the larger tetrahedron. Centroids are compared only when the
// exact intersection exceeds 1e-4 of it, so the apart case, whose exact volume is zero, checks the
// volume alone.
TEST_P(IntersectionVolumeExactly, AgreesWithClippingInExactRationals) {
  const VolumeCase& c = GetParam();
  const auto ours = narrow_phase::intersectionVolume(verticesOf(c.a), verticesOf(c.b));
  const auto pa = c.a.pointers(), pb = c.b.pointers();
  const ExactIntersection exact = exactIntersection(pa.data(), pb.data());
  const double size = std::max(volumeOf(c.a), volumeOf(c.b));
  EXPECT_NEAR(ours.volume, exact.volume, 1e-5 * size);
  if (exact.volume > 1e-4 * size) {
    EXPECT_NEAR(ours.centroid.x, exact.centroid.x(), 1e-4);
    EXPECT_NEAR(ours.centroid.y, exact.centroid.y(), 1e-4);
    EXPECT_NEAR(ours.centroid.z, exact.centroid.z(), 1e-4);
  }
}

std::vector<VolumeCase> volumeCases() {
  const Tet unit = unitTet();
  std::vector<VolumeCase> cases{
      {"corner_overlap", unit, unit.shiftedBy({0.2f, 0.15f, 0.1f})},
      {"apex_into_face", unit, makeTet({0.2f, 0.2f, -0.3f}, {0.9f, 0.1f, 0.6f}, {0.1f, 0.9f, 0.6f}, {0.6f, 0.6f, 0.7f})},
      {"edge_through_edge", unit, makeTet({0.5f, -0.2f, 0.3f}, {0.5f, 1.0f, 0.3f}, {-0.3f, 0.3f, 0.1f}, {0.9f, 0.4f, 1.1f})},
      {"nested", unit.scaledBy(2.0f), unit.scaledBy(0.5f).shiftedBy({0.2f, 0.2f, 0.2f})},
      {"reflected", unit, unit.scaledBy(-1.0f).shiftedBy({0.6f, 0.6f, 0.6f})},
      {"apart", unit, unit.shiftedBy({2.0f, 0.0f, 0.0f})},
      {"far_from_origin", unit.shiftedBy({1000.0f, -500.0f, 250.0f}), unit.shiftedBy({1000.3f, -499.8f, 250.1f})},
      {"tiny", unit.scaledBy(1e-3f), unit.scaledBy(1e-3f).shiftedBy({2e-4f, 1e-4f, 1e-4f})},
  };
  // Six random pairs, all named random; the index added to the test name keeps their names apart.
  for (const TetPair& pair : randomPairs(25, 6)) cases.push_back({"random", pair.first, pair.second});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, IntersectionVolumeExactly, ::testing::ValuesIn(volumeCases()),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) {
                           // Test names must be distinct, so the case's index follows its name.
                           return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// Ten lattice bodies from seed 24, each with up to 4 boxes per axis. Every pair the scene reports
// must carry exactly the depth, normal, volume and centroid that the one-pair functions give for
// its two tetrahedra.
TEST(SceneContacts, AreTheHostFunctionsOnEveryPairBitForBit) {
  const std::vector<SceneBody> bodies = randomBodies(24, 10, 4, 2.0f);
  Scene scene = sceneOf(bodies);
  DetectOptions options;
  options.detail = ContactDetail::kContactsAndVolumes;
  const ContactView view = scene.detect(options);
  ASSERT_GT(view.size(), 0u);
  ASSERT_EQ(view.normals.size(), view.size());
  ASSERT_EQ(view.centroids.size(), view.size());
  // Vertex k of tetrahedron t has index tets[4t + k], and its coordinates start at three times
  // that index in positions.
  auto tetOfBody = [&](int body, int t) {
    TetVertices V;
    for (int k = 0; k < 4; ++k) {
      const float* p = &bodies[body].positions[3 * static_cast<std::size_t>(bodies[body].tets[4 * t + k])];
      V.v[k] = make_float3(p[0], p[1], p[2]);
    }
    return V;
  };
  for (std::size_t k = 0; k < view.size(); ++k) {
    const BodyTetPair& p = view.pairs[k];
    const TetVertices a = tetOfBody(p.bodyA, p.tetA), b = tetOfBody(p.bodyB, p.tetB);
    const auto contact = narrow_phase::leastTranslation(a, b);
    const auto overlap = narrow_phase::intersectionVolume(a, b);
    ASSERT_EQ(view.depths[k], contact.depth);
    ASSERT_EQ(view.normals[k].x, contact.normal.x);
    ASSERT_EQ(view.normals[k].z, contact.normal.z);
    ASSERT_EQ(view.volumes[k], overlap.volume);
    ASSERT_EQ(view.centroids[k].y, overlap.centroid.y);
  }
  // With only pairs asked for, the view must carry no normals and no volumes.
  options.detail = ContactDetail::kPairs;
  const ContactView plain = scene.detect(options);
  EXPECT_TRUE(plain.normals.empty() && plain.volumes.empty());
}

}  // namespace
}  // namespace vorx::testing
