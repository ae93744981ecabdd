// Cells, hashes, levels and sizing: the pure functions the grid is built on.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "grid_fixture.hpp"
#include "vorx_tetrahedron/grid/device/cell_hash.cuh"
#include "vorx_tetrahedron/grid/device/grid_levels.cuh"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/grid/grid_sizing.hpp"

namespace vorx::testing {
namespace {

using namespace vorx::cuda;

TEST(CellHash, PointsMapToCellsWithTheFloorBelowZero) {
  const float s = 0.75f;
  EXPECT_EQ(getBucketInt(make_float3(-s, -s, -s), s).x, -2);
  EXPECT_EQ(getBucketInt(make_float3(-0.5f * s, 0, 0), s).x, -1);
  EXPECT_EQ(getBucketInt(make_float3(0.5f * s, 0, 0), s).x, 0);
  EXPECT_EQ(getBucketInt(make_float3(3.0f * s, 0, 0), s).x, 3);
  // Far beyond the cell range or not a number: defined, not undefined.
  EXPECT_EQ(getBucketInt(make_float3(1e30f, -1e30f, std::nanf("")), 1e-3f).x, INT32_MAX);
  EXPECT_EQ(getBucketInt(make_float3(1e30f, -1e30f, std::nanf("")), 1e-3f).y, INT32_MIN);
  EXPECT_EQ(getBucketInt(make_float3(1e30f, -1e30f, std::nanf("")), 1e-3f).z, 0);
}

TEST(CellHash, IntegerHelpers) {
  EXPECT_EQ(separateByTwo(1023), 0x09249249);
  EXPECT_EQ(separateByTwo(1024), 0);
  EXPECT_EQ(separateByTwo(5), 0b1000001);
  EXPECT_EQ(modulo(-7, 5), 3);
  EXPECT_EQ(modulo(7, -5), 2);
  EXPECT_EQ(modulo(INT32_MIN, -1), 0);
}

// Every hash stays in its range and gives the same bucket for the same
// arguments; the divisor search of the fixed DJB2 ends for every table.
TEST(CellHash, HashesStayInRangeAndAreDeterministic) {
  const int3 origin = make_int3(-3, 7, 11);
  for (int x = -40; x < 40; x += 3) {
    for (int t = 0; t < 8; ++t) {
      const int3 cell = make_int3(x, 2 * x, -x);
      for (const int level : {0, 3, 13}) {
        EXPECT_LE(calculateDJB2FixedShort(cell, 3756503, level, origin, t), 3756500u);
        EXPECT_LT(calculateSimpleHash(cell, 131101, level, origin, t), 131101u);
        EXPECT_LT(calculateFNVHash(cell, 131101, level, origin, t), 131101u);
        const unsigned layered = calculateDJB2HierarchicalShort(cell, 131101, level, origin, t);
        EXPECT_GE(layered, level > 0 ? 131101u * level : 0u);
        EXPECT_LT(layered, 131101u * (level + 1));
        EXPECT_EQ(calculateFNVHash(cell, 131101, level, origin, t), calculateFNVHash(cell, 131101, level, origin, t));
      }
    }
  }
  for (int x = 0; x < 64; ++x) {
    const unsigned code = calculateMortonLayered(make_int3(x, 63 - x, x / 2), 5, 64, make_int3(0, 0, 0), 0);
    EXPECT_GE(code, 5u * 262144u);
    EXPECT_LT(code, 6u * 262144u);
  }
  // This offset makes the hash 0, which every divisor divides.
  EXPECT_EQ(calculateDJB2FixedShort(make_int3(2007928570, 0, 0), 3756503, 0, make_int3(0, 0, 0), 0), 0u);
  for (const int n : {1, 2, 3, 4, 7}) {
    for (int x = 0; x < 50; ++x) EXPECT_LT(calculateDJB2FixedShort(make_int3(x, 0, 0), n, 0, origin, 0), 7u);
  }
}

TEST(GridLevels, LevelsFollowTheExtentAndEndForEveryInput) {
  const float h = 0.25f;  // level 0 edge 0.5
  EXPECT_EQ(levelOf(0.5f, h, 10), 0);
  EXPECT_EQ(levelOf(0.5001f, h, 10), 1);
  EXPECT_EQ(levelOf(0.0f, h, 10), 0);
  EXPECT_EQ(levelOf(std::nanf(""), h, 10), 0);
  EXPECT_EQ(levelOf(INFINITY, h, 10), 10);
  EXPECT_EQ(levelOf(1e30f, h, 10), 10);
  EXPECT_EQ(cellEdge(h, 3), 4.0f);
}

TEST(GridSizing, LatticeAndLevelCount) {
  using namespace grid_sizing;
  EXPECT_EQ(snapToLattice(1.5f, 1.5f), 1.5f);
  EXPECT_EQ(snapToLattice(1.5f, 3.0f), 1.5f);  // strictly below b
  EXPECT_EQ(snapToLattice(1.5f, 4.5f), 3.0f);
  EXPECT_EQ(snapToLattice(1.0f, 0.3f), 0.5f);
  EXPECT_EQ(snapToLattice(1.0f, 0.0f), 0.0f);
  EXPECT_EQ(levelCount(2.0f, 2.0f), 1);
  EXPECT_EQ(levelCount(2.0f, 6.0f), 2);
  EXPECT_EQ(levelCount(2.0f, 8.0f), 2);
  EXPECT_EQ(levelCount(2.0f, 8.1f), 3);
  // Degenerate meshes still get a positive base and a bounded level count.
  EXPECT_EQ(baseExtent(0.0f, 0.0f, 0.0f), 1.0f);
  EXPECT_GT(baseExtent(0.0f, 1.0f, 5.0f), 0.0f);
  EXPECT_LE(levelCount(baseExtent(0.0f, 1.0f, 5.0f), 1.0f), 26);
  EXPECT_EQ(baseExtent(0.01f, 1.0f, 5.0f), 0.01f);
  // Meshes of subnormal size: no base so small that 1 / edge overflows.
  EXPECT_EQ(baseExtent(1e-44f, 1e-40f, 1e-40f), kSmallestBaseExtent);
  EXPECT_EQ(snapToLattice(1.0f, 1e-42f), kSmallestBaseExtent);
  EXPECT_TRUE(std::isfinite(1.0f / (2.0f * (0.5f * kSmallestBaseExtent))));
}

// The uniform table of the hash modes 0 to 3, and the layered table of the
// others, sized as the grid prints them.
TEST(GridSizing, TheUniformTablePrintsItsSize) {
  const TetMesh a = rowOfTets(unitTet(), {0});
  GridPair grid(a, a);
  ::testing::internal::CaptureStdout();
  grid.facade.checkCollisionVORX(grid.positionsA.data(), grid.positionsB.data(), 0, false, 64, kPairList);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("attempting to allocate 3811 mb"), std::string::npos) << out;
  EXPECT_NE(out.find("MinA: 0.5\n"), std::string::npos) << out;
  EXPECT_EQ(grid.facade.grid->m_data.gridSize, grid_sizing::kUniformBuckets);
}

}  // namespace
}  // namespace vorx::testing
