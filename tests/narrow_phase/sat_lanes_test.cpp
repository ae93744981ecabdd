// The SAT on a batch of pairs at once against the one-pair SAT it stands in for,
// pair by pair: random pairs, pairs moved to where they just touch (which the
// edge-pair axes and the tolerance decide), the touching neighbours of a
// mesh, pairs far from unit size, and batches that do not fill the lanes.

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
    const TetVertices* pa[narrow_phase::kSatBatch];
    const TetVertices* pb[narrow_phase::kSatBatch];
    for (int k = 0; k < count; ++k) pa[k] = &a[start + k], pb[k] = &b[start + k];
    bool hit[narrow_phase::kSatBatch];
    narrow_phase::satOverlapCanonicalBatch(pa, pb, count, hit);
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(hit[k], narrow_phase::satOverlapCanonical(a[start + k], b[start + k])) << "pair " << start + k;
      colliding += hit[k];
    }
  }
  EXPECT_GT(colliding, 0);
  EXPECT_LT(colliding, static_cast<int>(pairs.size()));
}

/// Each colliding pair's second tetrahedron moved along the line between
/// the centroids to where the one-pair SAT turns from colliding to apart,
/// found by bisection, and a few rounding steps around that place.
std::vector<TetPair> pairsAtTheirContact(const std::vector<TetPair>& pairs) {
  std::vector<TetPair> out;
  for (const TetPair& p : pairs) {
    if (!narrow_phase::satOverlapCanonical(canonical(p.first), canonical(p.second))) continue;
    const auto centroid = [](const Tet& t) { return (t.v[0] + t.v[1] + t.v[2] + t.v[3]) / 4.0f; };
    const Eigen::Vector3f away = centroid(p.second) - centroid(p.first);
    const auto collidesAt = [&](float t) {
      return narrow_phase::satOverlapCanonical(canonical(p.first), canonical(p.second.shiftedBy(t * away)));
    };
    float inside = 0.0f, outside = 4.0f;
    if (collidesAt(outside)) continue;
    for (int step = 0; step < 40; ++step) {
      const float middle = 0.5f * (inside + outside);
      (collidesAt(middle) ? inside : outside) = middle;
    }
    for (float t : {inside, outside, std::nextafter(inside, 0.0f), std::nextafter(outside, 5.0f)}) {
      out.emplace_back(p.first, p.second.shiftedBy(t * away));
    }
  }
  return out;
}

TEST(SatLanes, DecideEveryPairAsTheOnePairSatDoes) {
  std::vector<TetPair> pairs = randomPairs(31, 4000);
  for (const TetPair& p : pairsAtTheirContact(randomPairs(34, 400))) pairs.push_back(p);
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
  for (int batch : {narrow_phase::kSatBatch, 13, 8, 5, 1}) expectLanesAsOnePair(pairs, batch);
}

}  // namespace
}  // namespace vorx::testing
