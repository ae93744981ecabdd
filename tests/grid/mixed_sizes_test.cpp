// Tetrahedra of very different sizes meeting: a coarse obstacle against a
// fine body, a mesh refined towards one corner, collapsed, flat and needle
// tetrahedra beside proper ones. The grid stores each tetrahedron at a level
// chosen by its size, so these are the inputs where a pair can fall between
// levels.
//
// Beyond the colliding tetrahedra, the pair-list mode is held to the pairs
// themselves: its colliding pairs are counted as the brute force counts
// them, and its unique candidates are exactly the pairs whose boxes overlap.
// A lost pair cannot hide behind another pair of the same tetrahedron.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "graded_lattice.hpp"
#include "grid_fixture.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx::testing {
namespace {

const auto kTable = keepUniformTable();

/// Every table the grid takes: the four hashes of the uniform table, the
/// layered one, and the sorted cells.
constexpr GridTable kTables[] = {{"hash0", 0, GridLayout::kHashedBuckets},  {"hash1", 1, GridLayout::kHashedBuckets},
                                 {"hash2", 2, GridLayout::kHashedBuckets},  {"hash3", 3, GridLayout::kHashedBuckets},
                                 {"layered", -1, GridLayout::kHashedBuckets}, kSortedTable};

struct Reference {
  std::set<int> a, b;
  int collidingPairs = 0;
  std::size_t boxPairs = 0;
};

/// The brute force's answer, checked against the CPU reference's, with the
/// number of pairs whose boxes overlap.
Reference reference(const TetMesh& a, const TetMesh& b, const std::string& where) {
  const BruteForceAnswer bf = bruteForce(a, b, kOverlapTestSAT, false);
  ground_truth::CollisionDetectionTetrahedron cpu;
  std::vector<int> cpuA, cpuB;
  ::testing::internal::CaptureStdout();
  cpu.checkCollisionGPR(a.vertices, a.tets, b.vertices, b.tets, cpuA, cpuB, kOverlapTestSAT);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(bf.a, colliding(cpuA)) << where << ": brute force against the CPU reference";
  EXPECT_EQ(bf.b, colliding(cpuB)) << where << ": brute force against the CPU reference";
  return {bf.a, bf.b, bf.pairs, boxOverlappingPairs(a, b).size()};
}

/// Both grid modes with every hash, on two frames (the first builds the
/// grid, the second reuses it), against the reference of the meshes.
void expectGridFindsEveryPair(const TetMesh& a, const TetMesh& b, const std::string& where) {
  const Reference expected = reference(a, b, where);
  for (const GridTable& table : kTables) {
    GridPair grid(a, b, table.hash, table.layout);
    for (int frame = 0; frame < 2; ++frame) {
      for (const int mode : {kPairList, kNoPairs}) {
        const std::string context = where + ", mode " + std::to_string(mode) + ", " + table.name + ", frame " +
                                    std::to_string(frame);
        grid.run(mode, kOverlapTestSAT, false);
        EXPECT_EQ(colliding(grid.facade.indicesCollisionA), expected.a) << context;
        EXPECT_EQ(colliding(grid.facade.indicesCollisionB), expected.b) << context;
        if (mode == kPairList) {
          EXPECT_EQ(grid.facade.numCollisionPairs, expected.collidingPairs) << context;
          EXPECT_EQ(static_cast<std::size_t>(grid.facade.numPotentialPairsNoDuplicates), expected.boxPairs) << context;
        }
      }
    }
  }
}

TetMesh meshOf(const std::vector<Tet>& tets) {
  TetMesh mesh;
  for (const Tet& tet : tets) {
    const auto base = static_cast<unsigned>(mesh.vertices.size());
    for (const Eigen::Vector3f& v : tet.v) mesh.vertices.push_back(v);
    mesh.tets.emplace_back(base, base + 1, base + 2, base + 3);
  }
  return mesh;
}

TetMesh scaledMesh(const TetMesh& mesh, float factor) { return scaled(mesh, factor); }

/// The regular tetrahedron-like corner shape of edge `size` with its lowest corner at `at`.
Tet cornerTet(float size, const Eigen::Vector3f& at) { return unitTet().scaledBy(size).shiftedBy(at); }

struct SizeCase {
  std::string name;
  TetMesh a, b;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

/// The fuzzing finding, reduced: A's one tetrahedron is 17 times larger than
/// B's proper one, and B also holds one collapsed to a point, which makes
/// B's cells tiny.
SizeCase collapsedBesideAProperOne() {
  TetMesh a;
  a.vertices = {{3, 17, -5}, {9, 9, 15}, {15, -1, -7}, {-16, -17, -13}};
  a.tets = {Vector4u(0, 1, 2, 3)};
  TetMesh b;
  b.vertices = {{1, -1, 0}, {0, -1, 0}, {-1, -1, -1}, {1, 1, -1}};
  b.tets = {Vector4u(0, 0, 0, 0), Vector4u(1, 2, 3, 0)};
  return {"reduced_fuzz_finding", a, b};
}

/// One big tetrahedron against small ones of two sizes, 1/ratio of its size
/// and about the square root of that: inside it, across two of its faces and
/// just outside. Above a ratio of 16 every small one is far smaller than the
/// big one, whose walk then covers many of the small ones' cells.
SizeCase bigAgainstMixedSmall(int log2Ratio) {
  const float big = 8.0f;
  std::vector<Tet> small;
  for (const int log2Size : {log2Ratio, (log2Ratio + 1) / 2}) {
    const float size = big * std::ldexp(1.0f, -log2Size);
    small.push_back(cornerTet(size, {0.5f, 0.5f, 0.5f}));                      // inside
    small.push_back(cornerTet(size, {-0.5f * size, 1.0f, 1.0f}));              // across the face x = 0
    small.push_back(cornerTet(size, {2.0f, 2.0f, big - 4.0f - 0.5f * size}));  // across the slanted face
    small.push_back(cornerTet(size, {big + 1.0f, 0.0f, 0.0f}));                // outside, apart
  }
  return {"big_against_small_ratio_2^" + std::to_string(log2Ratio), meshOf({cornerTet(big, {0, 0, 0})}),
          meshOf(small)};
}

/// A proper tetrahedron crossing the big one's face, beside a degenerate one
/// (a point, a flat one, or a needle) inside it.
SizeCase degenerateBesideProper(const std::string& kind) {
  const Eigen::Vector3f p(1.0f, 1.0f, 1.0f);
  Tet degenerate = makeTet(p, p, p, p);
  if (kind == "flat") degenerate = makeTet(p, p + Eigen::Vector3f(1, 0, 0), p + Eigen::Vector3f(0, 1, 0), p + Eigen::Vector3f(0.3f, 0.3f, 0));
  if (kind == "needle") {
    degenerate = makeTet(p, p + Eigen::Vector3f(1e-4f, 0, 0), p + Eigen::Vector3f(0, 1e-4f, 0), p + Eigen::Vector3f(3, 3, 3));
  }
  return {kind + "_beside_a_proper_one", meshOf({cornerTet(16.0f, {0, 0, 0})}),
          meshOf({degenerate, cornerTet(1.0f, {-0.5f, 2.0f, 2.0f})})};
}

std::vector<SizeCase> sizeCases() {
  std::vector<SizeCase> cases = {collapsedBesideAProperOne()};
  for (const int log2Ratio : {0, 4, 5, 8, 10, 12, 16, 20}) cases.push_back(bigAgainstMixedSmall(log2Ratio));
  for (const char* kind : {"collapsed", "flat", "needle"}) cases.push_back(degenerateBesideProper(kind));
  return cases;
}

class MixedSizes : public ::testing::TestWithParam<SizeCase> {};

// Each case at three scales and at a subnormal one (where the reciprocal of a
// small cell's edge overflows), and with the meshes' roles swapped, so that
// the large tetrahedra are walked through the small ones' grid and the other
// way.
TEST_P(MixedSizes, TheGridFindsEveryPairTheBruteForceFinds) {
  const SizeCase& c = GetParam();
  for (const float scale : {1e-40f, 1e-3f, 1.0f, 1e3f}) {
    const TetMesh a = scaledMesh(c.a, scale);
    const TetMesh b = scaledMesh(c.b, scale);
    const std::string where = c.name + " at scale " + std::to_string(scale);
    expectGridFindsEveryPair(a, b, where);
    expectGridFindsEveryPair(b, a, where + ", swapped");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MixedSizes, ::testing::ValuesIn(sizeCases()),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '^') ch = '_';
                           }
                           return name;
                         });

TetMesh tetMeshOf(const FlatMesh& flat) {
  TetMesh mesh;
  for (std::size_t i = 0; i + 2 < flat.positions.size(); i += 3) {
    mesh.vertices.emplace_back(flat.positions[i], flat.positions[i + 1], flat.positions[i + 2]);
  }
  for (std::size_t i = 0; i + 3 < flat.indices.size(); i += 4) {
    mesh.tets.emplace_back(flat.indices[i], flat.indices[i + 1], flat.indices[i + 2], flat.indices[i + 3]);
  }
  return mesh;
}

/// A graded lattice of random shape, grading up to 2^12, placed at random
/// so that it overlaps the unit box, from 2^-6 to 2^6 times its size; a few
/// of its tetrahedra are collapsed to a point (new isolated ones, so that
/// their neighbours keep their shape).
TetMesh randomGradedMesh(std::mt19937& rng) {
  std::uniform_int_distribution<int> boxes(1, 6);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  GradedLatticeShape shape;
  for (int& n : shape.boxes) n = boxes(rng);
  shape.grading = std::exp2(12.0 * unit(rng));
  shape.jitter = 0.3 * unit(rng);
  shape.size = std::exp2(12.0 * unit(rng) - 6.0);
  for (double& o : shape.origin) o = unit(rng) - shape.size * unit(rng);
  TetMesh mesh = tetMeshOf(gradedLattice(shape, rng));
  std::uniform_int_distribution<std::size_t> anyVertex(0, mesh.vertices.size() - 1);
  for (int k = 0; k < 2; ++k) {
    const auto at = static_cast<unsigned>(mesh.vertices.size());
    mesh.vertices.push_back(mesh.vertices[anyVertex(rng)]);
    mesh.tets.emplace_back(at, at, at, at);
  }
  return mesh;
}

// Random pairs of graded meshes, each refined towards a corner by up to
// 2^12 and up to 2^12 times the other's size: the pair list's colliding and
// candidate pairs, and both modes' tetrahedra, against the brute force and
// the boxes. A failure names its seed.
TEST(MixedSizesRandom, GradedMeshesAtRandomRelativeSizes) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const TetMesh a = randomGradedMesh(rng);
    const TetMesh b = randomGradedMesh(rng);
    const std::string where = "seed " + std::to_string(seed) + " (" + std::to_string(a.tets.size()) + " and " +
                              std::to_string(b.tets.size()) + " tetrahedra)";
    const Reference expected = reference(a, b, where);
    for (const GridTable& table : {kEveryTable[0], kEveryTable[3], kSortedTable}) {
      GridPair grid(a, b, table.hash, table.layout);
      for (const int mode : {kPairList, kNoPairs}) {
        const std::string context = where + ", mode " + std::to_string(mode) + ", " + table.name;
        grid.run(mode, kOverlapTestSAT, false);
        EXPECT_EQ(colliding(grid.facade.indicesCollisionA), expected.a) << context;
        EXPECT_EQ(colliding(grid.facade.indicesCollisionB), expected.b) << context;
        if (mode == kPairList) {
          EXPECT_EQ(grid.facade.numCollisionPairs, expected.collidingPairs) << context;
          EXPECT_EQ(static_cast<std::size_t>(grid.facade.numPotentialPairsNoDuplicates), expected.boxPairs) << context;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorx::testing

