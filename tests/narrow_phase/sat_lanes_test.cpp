// The SAT on eight pairs at once against the one-pair SAT it stands in for,
// pair by pair: random pairs, the touching neighbours of a mesh, pairs far
// from unit size, and batches that do not fill the lanes.

#include <gtest/gtest.h>

#include "support/tetrahedra.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"

namespace vorx::testing {
namespace {

using narrow_phase::TetVertices;

TetVertices canonical(const Tet& t) { return narrow_phase::canonicalOrder(verticesOf(t)); }

/// Runs the lanes over the pairs in batches of `batch` and compares.
void expectLanesAsOnePair(const std::vector<TetPair>& pairs, int batch) {
  std::vector<TetVertices> a, b;
  for (const TetPair& p : pairs) a.push_back(canonical(p.first)), b.push_back(canonical(p.second));
  int colliding = 0;
  for (std::size_t start = 0; start < pairs.size(); start += batch) {
    const int count = static_cast<int>(std::min<std::size_t>(batch, pairs.size() - start));
    const TetVertices* pa[narrow_phase::kSatLanes];
    const TetVertices* pb[narrow_phase::kSatLanes];
    for (int k = 0; k < count; ++k) pa[k] = &a[start + k], pb[k] = &b[start + k];
    bool hit[narrow_phase::kSatLanes];
    narrow_phase::satOverlapCanonicalLanes(pa, pb, count, hit);
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(hit[k], narrow_phase::satOverlapCanonical(a[start + k], b[start + k])) << "pair " << start + k;
      colliding += hit[k];
    }
  }
  EXPECT_GT(colliding, 0);
  EXPECT_LT(colliding, static_cast<int>(pairs.size()));
}

TEST(SatLanes, DecideEveryPairAsTheOnePairSatDoes) {
  std::vector<TetPair> pairs = randomPairs(31, 4000);
  // Neighbours in a mesh share faces, edges and vertices: touching, not colliding.
  const TetMesh grid = boxGrid(3);
  std::vector<std::pair<int, int>> neighbours;
  for (int s = 0; s < static_cast<int>(grid.tets.size()); ++s) {
    for (int t = 0; t < static_cast<int>(grid.tets.size()); ++t) neighbours.emplace_back(s, t);
  }
  for (const TetPair& p : meshPairs(grid, grid, neighbours)) pairs.push_back(p);
  // Pairs far below and above unit size go to the one-pair test inside the lanes.
  for (const TetPair& p : randomPairs(32, 64)) pairs.emplace_back(p.first.scaledBy(1e-9f), p.second.scaledBy(1e-9f));
  for (const TetPair& p : randomPairs(33, 64)) pairs.emplace_back(p.first.scaledBy(1e9f), p.second.scaledBy(1e9f));
  for (int batch : {narrow_phase::kSatLanes, 5, 1}) expectLanesAsOnePair(pairs, batch);
}

}  // namespace
}  // namespace vorx::testing
