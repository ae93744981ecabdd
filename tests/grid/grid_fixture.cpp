/*
 * Builds the references the grid tests are held to: per-frame jittered, bent box meshes, the
 * members of each self-colliding pair found by a host loop over box-overlapping pairs, and the
 * device's self results copied back into a set.
 */
#include "grid_fixture.hpp"

#include <random>

#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::testing {

namespace {

using HostPairTest = bool (*)(const TetPair&);

// Picks the host test for a device overlap test: 2 takes GJK, 8 takes SAT without edges, and any
// other value takes plain SAT.
HostPairTest hostTwin(int overlapTest) {
  switch (overlapTest) {
    case 2:
      return hostGJK;
    case 8:
      return hostSATNoEdges;
    default:
      return hostSAT;
  }
}

TetMesh jitteredGrid(unsigned seed, float bend) {
  TetMesh grid = boxGrid(8);
  // Seeded generator, so a frame always rebuilds the same mesh, which the test's cache of
  // brute-force answers by frame relies on.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
  for (auto& v : grid.vertices) {
    v += Eigen::Vector3f(jitter(random), jitter(random), jitter(random)) * (0.33f / 8);
    // Bends y by bend·(x−0.5)²; with bend 0.04 a vertex at x = 0 rises 0.01.
    v.y() += bend * (v.x() - 0.5f) * (v.x() - 0.5f);
  }
  return grid;
}

}  // namespace

std::set<int> selfCollidingMembers(const TetMesh& mesh, int overlapTest) {
  const HostPairTest test = hostTwin(overlapTest);
  std::set<int> members;
  for (const auto& [i, j] : boxOverlappingPairs(mesh, mesh)) {
    // The mesh against itself yields each pair both ways and each tetrahedron with itself; this
    // keeps each unordered pair once.
    if (i >= j) continue;
    if (test({tetOf(mesh, static_cast<std::size_t>(i)), tetOf(mesh, static_cast<std::size_t>(j))})) {
      members.insert(i);
      members.insert(j);
    }
  }
  return members;
}

std::set<int> selfResults(const CollisionDetectionCuda& facade, bool first) {
  const CollObjCuda& object = first ? *facade.objA : *facade.objB;
  std::vector<int2> raw(object.m_data.numIndices);
  cudaMemcpy(raw.data(), object.m_data.d_indicesSelfCollision, raw.size() * sizeof(int2), cudaMemcpyDeviceToHost);
  std::set<int> set;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An x of −1 marks a tetrahedron with no self collision; the set holds record indices.
    if (raw[i].x != -1) set.insert(static_cast<int>(i));
  }
  return set;
}

std::pair<TetMesh, TetMesh> deformingBoxes(int frame) {
  const float bend = 0.02f * static_cast<float>(frame);
  return {deformedCopy(jitteredGrid(1, bend), 21, 0.0f), deformedCopy(jitteredGrid(2, -bend), 22, 0.45f)};
}

}  // namespace vorx::testing
