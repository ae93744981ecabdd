#pragma once
// Scenes of bodies for the scene tests, and the brute force they are held
// to: every pair of tetrahedra whose closed boxes overlap, decided by the
// same pair test run on the device.

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "vorx_tetrahedron/scene.hpp"

namespace vorx::testing {

struct SceneBody {
  std::vector<std::int32_t> tets;
  std::vector<float> positions;
  std::size_t numVertices() const { return positions.size() / 3; }
  std::size_t numTets() const { return tets.size() / 4; }
};

using PairTuple = std::tuple<int, int, int, int>;

/// A lattice body of `boxes` boxes per axis (six tetrahedra each), of edge
/// `size` at `origin`, its vertices jittered.
SceneBody latticeBody(int boxes, float size, const std::array<float, 3>& origin, std::mt19937& rng);

/// `count` lattice bodies of 1 to `maxBoxes` boxes per axis, with sizes from
/// 1 to `sizeSpread` times the smallest, packed into a box so that most touch
/// others.
std::vector<SceneBody> randomBodies(unsigned seed, int count, int maxBoxes, float sizeSpread);

/// Every vertex moved a little, as a deforming body does from frame to frame.
void deform(std::vector<SceneBody>& bodies, unsigned seed, float amplitude);

/// Every vertex moved by up to `amount` on each axis: bodies that intersect themselves.
void crumple(std::vector<SceneBody>& bodies, unsigned seed, float amount);

/// The pairs (body a, tet i, body b, tet j), a < b or a == b and i < j, whose
/// closed boxes overlap and that the self-collision mode and predicate test.
std::vector<PairTuple> boxOverlappingPairs(const std::vector<SceneBody>& bodies, SelfCollision self,
                                           const std::function<bool(int, int)>& bodyPairs = {});

/// The pairs (body a, tet i, body b, tet j), sorted, that the brute force
/// finds with `test` among `bodies` (ids 0, 1, ...), with the self-collision
/// mode and an optional body-pair predicate.
std::vector<PairTuple> bruteForcePairs(const std::vector<SceneBody>& bodies, PairTest test, SelfCollision self,
                                       const std::function<bool(int, int)>& bodyPairs = {});

std::vector<PairTuple> pairsOf(const ContactView& view);

/// A scene holding `bodies`, positions set.
Scene sceneOf(const std::vector<SceneBody>& bodies);

}  // namespace vorx::testing
