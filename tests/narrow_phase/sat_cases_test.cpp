// The separating-axis family and GJK on the cases where they are easy to get
// wrong: containment, touching contact, the tolerance, edge-only separation,
// orientation and units. Every case runs on the host reference and, through
// real kernel launches, on the device.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "exact_predicate.hpp"
#include "tetgen_mesh.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/cpu_reference/host_vectors.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/narrow_phase/gjk_core.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::testing {
namespace {

using V = Eigen::Vector3f;

struct SatCase {
  std::string name;
  Tet a;
  Tet b;
  bool sat;                  // SAT and SAT-MTV
  bool satNoEdges;           // faces only
  std::optional<bool> gjk;   // where GJK's answer is defined away from touching
};

std::ostream& operator<<(std::ostream& out, const SatCase& c) { return out << c.name; }

Tet negative(const Tet& t) { return t.permuted({0, 2, 1, 3}); }

// The demo's contact tetrahedra: TB rests on a face of TA; "colliding" pushes
// it one machine epsilon into TA along the face normal, "separating" pulls it
// one epsilon away, computed in single precision as the demo places it.
Tet contactTA() { return makeTet({0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}); }
Tet contactTB(float epsilon) {
  const float e = (1.0f / std::sqrt(3.0f)) * epsilon;
  return makeTet({0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}).shiftedBy(V(e, e, -e));
}

// B's top vertex pokes through A's bottom face z = 0 by `depth`.
Tet pokingUp(float depth) { return makeTet({0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0.2f, 0.2f, depth}); }

std::vector<SatCase> cases() {
  const Tet unit = unitTet();
  const Tet big = makeTet({-1, -1, -1}, {3, -1, -1}, {-1, 3, -1}, {-1, -1, 3});
  const Tet small = unit.scaledBy(0.2f).shiftedBy(V(0.1f, 0.1f, 0.1f));
  // Ridges along x (top of A) and along y (bottom of B), a hair apart in z:
  // only the cross product of the two ridge edges separates them.
  const Tet ridgeA = makeTet({-1, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, -1, -1});
  const Tet ridgeB = makeTet({0, -1, 0.01f}, {0, 1, 0.01f}, {1, 0, 1}, {-1, 0, 1});
  return {
      {"identical", unit, unit, true, true, true},
      {"inside", big, small, true, true, true},
      {"inside, outer negatively oriented", negative(big), small, true, true, true},
      {"inside, both negatively oriented", negative(big), negative(small), true, true, true},
      {"inner first", small, big, true, true, true},
      {"shared face", unit, makeTet({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}), false, false, std::nullopt},
      {"shared edge", unit, makeTet({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}), false, false, std::nullopt},
      {"shared vertex", unit, makeTet({0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}), false, false, std::nullopt},
      {"vertex within the tolerance below a face", unit, pokingUp(5e-8f), false, false, std::nullopt},
      {"vertex clearly through a face", unit, pokingUp(1e-3f), true, true, true},
      {"separated by an edge pair only", ridgeA, ridgeB, false, true, false},
      {"parallel edges, apart", unit, unit.shiftedBy(V(2, 0, 0)), false, false, false},
      {"parallel edges, overlapping", unit, unit.shiftedBy(V(0.1f, 0.1f, 0.1f)), true, true, true},
      {"far apart", unit, unit.shiftedBy(V(100, 0, 0)), false, false, false},
      {"contact resting", contactTA(), contactTB(0.0f), false, false, std::nullopt},
      {"contact colliding", contactTA(), contactTB(-FLT_EPSILON), true, true, std::nullopt},
      {"contact separating", contactTA(), contactTB(FLT_EPSILON), false, false, std::nullopt},
      // Found by fuzzing at a size of 1e-14: an edge of each lies in the
      // plane x = 0 and the two edges cross there; only their cross product
      // separates the pair.
      {"edges crossing in a shared plane", makeTet({0, 0, -1}, {0, -1, 1}, {-1, -1, 0}, {-1, -1, -1}),
       makeTet({1, 0, 0}, {1, -1, 1}, {0, -1, 0}, {0, 0, 0}), false, true, std::nullopt},
      // Found by the concurrency test's exact check, in a jittered lattice:
      // an edge of each, 0.16 apart in angle, span the only separating axis,
      // with a gap of 0.6% of the tetrahedra's size along it. Rounding put
      // an endpoint of A's own edge off the axis plane by more than the
      // tolerance, and A seemed to straddle it.
      {"nearly parallel edges, apart by a gap",
       makeTet({0.601746082f, 0.539688051f, 0.41606915f}, {0.565854669f, 0.677664757f, 0.408061713f},
               {0.621156693f, 0.791932344f, 0.506554604f}, {0.788396955f, 0.766338825f, 0.5675385f}),
       makeTet({0.708523989f, 0.628294349f, 0.460263371f}, {0.817076147f, 0.660099089f, 0.696241975f},
               {0.838555932f, 0.584598839f, 0.498459101f}, {0.843520582f, 0.890227199f, 0.675680816f}),
       false, true, false},
  };
}

class SatCases : public ::testing::TestWithParam<SatCase> {};

TEST_P(SatCases, HostAndDeviceGiveTheExpectedAnswer) {
  const SatCase& c = GetParam();
  const TetPair pair{c.a, c.b};
  EXPECT_EQ(hostSAT(pair), c.sat) << "host SAT";
  EXPECT_EQ(hostSATNoEdges(pair), c.satNoEdges) << "host SAT without edges";
  EXPECT_EQ(deviceTest(kOverlapTestSAT, {pair})[0], c.sat) << "device SAT";
  EXPECT_EQ(deviceTest(kOverlapTestSATMTV, {pair})[0], c.sat) << "device SAT-MTV";
  EXPECT_EQ(deviceTest(kOverlapTestSATNoEdges, {pair})[0], c.satNoEdges) << "device SAT without edges";
  if (c.gjk) {
    EXPECT_EQ(deviceTest(kOverlapTestGJK, {pair})[0], *c.gjk) << "device GJK";
    EXPECT_EQ(hostGJK(pair), *c.gjk) << "GJK on the host";
  }
}

// Down to sizes whose products of four coordinates would leave the float
// range, and up to sizes whose cubes would overflow it.
TEST_P(SatCases, AnswersDoNotChangeWithPowerOfTwoUnits) {
  const SatCase& c = GetParam();
  for (int exponent : {-100, -60, -45, -24, -12, -7, -1, 1, 7, 12, 24, 45, 60, 100}) {
    const float factor = std::ldexp(1.0f, exponent);
    const TetPair pair{c.a.scaledBy(factor), c.b.scaledBy(factor)};
    EXPECT_EQ(hostSAT(pair), c.sat) << "scaled by 2^" << exponent;
    EXPECT_EQ(deviceTest(kOverlapTestSAT, {pair})[0], c.sat) << "scaled by 2^" << exponent;
    EXPECT_EQ(deviceTest(kOverlapTestSATMTV, {pair})[0], c.sat) << "scaled by 2^" << exponent;
    EXPECT_EQ(hostSATNoEdges(pair), c.satNoEdges) << "scaled by 2^" << exponent;
    EXPECT_EQ(deviceTest(kOverlapTestSATNoEdges, {pair})[0], c.satNoEdges) << "scaled by 2^" << exponent;
    if (c.gjk) EXPECT_EQ(hostGJK(pair), *c.gjk) << "scaled by 2^" << exponent;
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SatCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return identifierOf(info.param.name); });

// A pair whose box is wider than the largest float (finite coordinates, an
// overflowing span) is tested at unit size like any other: a small
// tetrahedron inside a huge one collides, one beside it does not.
TEST(SatCasesBeyondTheFloatRange, AreTestedAtUnitSize) {
  const Tet huge = makeTet({-3e38f, -1e38f, -1e38f}, {3e38f, -1e38f, -1e38f}, {0, 3e38f, -1e38f}, {0, 0, 3e38f});
  const Tet inside = unitTet().scaledBy(1e37f);
  const Tet beside = unitTet().scaledBy(1e37f).shiftedBy(V(0, 0, -2e38f));
  for (const auto& [pair, collides] : {std::pair{TetPair{huge, inside}, true}, std::pair{TetPair{huge, beside}, false},
                                       std::pair{TetPair{inside, huge}, true}}) {
    EXPECT_EQ(hostSAT(pair), collides);
    EXPECT_EQ(deviceTest(kOverlapTestSAT, {pair})[0], collides);
    EXPECT_EQ(deviceTest(kOverlapTestSATMTV, {pair})[0], collides);
    EXPECT_EQ(deviceTest(kOverlapTestSATNoEdges, {pair})[0], collides);
  }
}

// Away from touching contact the answers are exact: the hand-made cases must
// really be what they claim (the edge-pair case disjoint, the poking case
// overlapping), and tet_a_tet, which has no tolerance, must agree.
TEST(SatCasesAwayFromContact, AreExactAndAgreeWithTetATet) {
  for (const SatCase& c : cases()) {
    if (!c.gjk) continue;
    auto a = c.a.pointers();
    auto b = c.b.pointers();
    EXPECT_EQ(exactlyIntersect(a.data(), b.data()), c.sat) << c.name;
    EXPECT_EQ(hostTetATet({c.a, c.b}), c.sat) << c.name;
    EXPECT_EQ(hostTetATet({negative(c.a), negative(c.b)}), c.sat) << c.name;
  }
}

TEST(SatBuildingBlocks, FaceNormalsOfTheUnitTetrahedronPointOutward) {
  const narrow_phase::TetVertices V{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const float3 expected[4] = {{0, -1, 0}, {1, 1, 1}, {-1, 0, 0}, {0, 0, -1}};
  for (int face = 0; face < 4; ++face) {
    const float3 n = narrow_phase::faceNormal(V, face);
    EXPECT_EQ(n.x, expected[face].x) << face;
    EXPECT_EQ(n.y, expected[face].y) << face;
    EXPECT_EQ(n.z, expected[face].z) << face;
  }
}

TEST(SatBuildingBlocks, SideCodes) {
  const float3 p{0, 0, 0};
  const float3 n{0, 0, 1};
  auto side = [&](float z0, float z1, float z2, float z3) {
    const narrow_phase::TetVertices V{{{0, 0, z0}, {1, 0, z1}, {0, 1, z2}, {1, 1, z3}}};
    return narrow_phase::verticesSide(V, p, n, 1.0f);
  };
  EXPECT_EQ(side(0, 0, 0, 0), -1) << "all on the plane";
  EXPECT_EQ(side(0, 0, 1, 1), 1) << "two on, two above";
  EXPECT_EQ(side(0, 1, -1, 0), 0) << "one above, one below";
  EXPECT_EQ(side(-1, -2, 0, 0), -1) << "below and on";
  EXPECT_EQ(side(1e-8f, -1e-8f, 0, 0), -1) << "within the tolerance counts as on";
}

// The SAT ends the search early when a vertex, edge midpoint or centroid of
// one tetrahedron lies deep inside the other. That must only shorten the
// search: on random pairs, pairs of a mesh against its deformed copy, nested
// and flat tetrahedra, the answer is the one of the faces and all 36
// edge-pair axes. And it must fire on a good share of colliding pairs, or it
// only costs time.
narrow_phase::TetVertices toVertices(const Tet& t) { return ground_truth::toTetVertices(t.pointers().data()); }

TEST(SatSharedDeepPoint, OnlyShortensTheSearch) {
  const TetMesh mesh = readTetGen(testMeshDirectory() + "/elephant_coarse");
  std::vector<TetPair> pairs = randomPairs(7, 20000);
  const TetMesh copy = deformedCopy(mesh, 3, 0.2f);
  const std::vector<TetPair> meshed = meshPairs(mesh, copy, boxOverlappingPairs(mesh, copy));
  pairs.insert(pairs.end(), meshed.begin(), meshed.end());
  const Tet unit = unitTet();
  const Tet flat = makeTet(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0));
  for (float s : {0.001f, 0.1f, 0.5f, 1.0f}) {
    pairs.emplace_back(unit, unit.scaledBy(s).shiftedBy(V(0.1f, 0.1f, 0.1f)));
    pairs.emplace_back(flat.shiftedBy(V(0, 0, 0.1f * s)), unit);
    pairs.emplace_back(unit, flat.scaledBy(s).shiftedBy(V(0.1f, 0.1f, 0.2f)));
  }
  int colliding = 0;
  int shortened = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const narrow_phase::PairAtWorkingScale pair =
        narrow_phase::canonicalAtWorkingScale(toVertices(pairs[i].first), toVertices(pairs[i].second));
    unsigned bDeepInA = narrow_phase::kAllWitnessPoints;
    unsigned aDeepInB = narrow_phase::kAllWitnessPoints;
    const bool faces = !narrow_phase::separatingFaceMarkingDeepPoints(pair.a, pair.b, pair.span, bDeepInA) &&
                       !narrow_phase::separatingFaceMarkingDeepPoints(pair.b, pair.a, pair.span, aDeepInB);
    const bool allAxes =
        faces && !narrow_phase::separatingEdgePair<narrow_phase::EdgeAxes::kAll>(pair.a, pair.b, pair.span);
    const bool deep = faces && (bDeepInA | aDeepInB) != 0u;
    ASSERT_EQ(narrow_phase::satOverlapAtWorkingScale<narrow_phase::EdgeAxes::kAll>(pair), allAxes) << "pair " << i;
    ASSERT_TRUE(!deep || allAxes) << "a deep point in a pair that an axis separates, pair " << i;
    colliding += allAxes;
    shortened += deep;
  }
  EXPECT_GT(shortened, colliding / 2) << shortened << " of " << colliding << " colliding pairs";
}

TEST(GjkBuildingBlocks, SupportPrefersTheLowerVertexAndNoIterationsMeansNoAnswer) {
  const narrow_phase::TetVertices V{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const float3 tie = narrow_phase::findFurthestPoint(V, make_float3(1, 1, 0));
  EXPECT_EQ(tie.x, 1.0f) << "vertices 1 and 2 project equally: the lower one wins";
  EXPECT_EQ(tie.y, 0.0f);
  EXPECT_TRUE(narrow_phase::gjkOverlap(V, V));
  EXPECT_FALSE(narrow_phase::gjkOverlap(V, V, 0)) << "without iterations GJK cannot confirm anything";
}

}  // namespace
}  // namespace vorx::testing
