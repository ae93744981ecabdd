// checkCollisionVORX on the sorted cell table: the two meshes as the two
// bodies of a vorx::Scene, whose walk answers the facade's questions.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"
#include "vorx_tetrahedron/scene.hpp"
#include "vorx_tetrahedron/scene/partner_walk.hpp"

namespace vorx {

namespace {

constexpr BodyId kBodyA = 0;
constexpr BodyId kBodyB = 1;

/// The object's tetrahedra as the scene takes them, read back from the device.
std::vector<std::int32_t> tetrahedraOf(const CollObjCuda& object) {
  std::vector<uint4> tets(object.m_data.numIndices);
  if (!tets.empty()) {
    VORX_CHECK_CUDA(cudaMemcpy(tets.data(), object.m_data.d_indices, tets.size() * sizeof(uint4),
                               cudaMemcpyDeviceToHost));
  }
  std::vector<std::int32_t> flat;
  flat.reserve(4 * tets.size());
  for (const uint4& t : tets) {
    for (const unsigned int v : {t.x, t.y, t.z, t.w}) flat.push_back(static_cast<std::int32_t>(v));
  }
  return flat;
}

/// `count` answers of -1 at the front of `answers` (grown to hold them), as
/// the objects' own results are handed out.
void clearAnswers(std::vector<int>& answers, std::size_t count) {
  if (answers.size() < count) answers.resize(count);
  std::fill_n(answers.begin(), count, -1);
}

}  // namespace

void CollisionDetectionCuda::runSortedGridCheck(const float* positionsA, const float* positionsB, int overlapTest,
                                                bool selfCollision, int mode) {
  const std::size_t numTetsA = objA->m_data.numIndices;
  const std::size_t numTetsB = objB->m_data.numIndices;
  if (sortedGrid == nullptr) {
    auto scene = std::make_unique<Scene>();
    scene->addBody(tetrahedraOf(*objA), objA->m_data.numPositions);
    scene->addBody(tetrahedraOf(*objB), objB->m_data.numPositions);
    sortedGrid = std::move(scene);
  }
  Scene& scene = *sortedGrid;
  scene.setPositions(kBodyA, positionsA, objA->m_data.numPositions);
  scene.setPositions(kBodyB, positionsB, objB->m_data.numPositions);
  DetectOptions options;
  options.test = static_cast<PairTest>(overlapTest);
  options.selfCollision = selfCollision ? SelfCollision::kAll : SelfCollision::kOff;

  clearAnswers(indicesCollisionA, numTetsA);
  clearAnswers(indicesCollisionB, numTetsB);
  numCollisionPairs = 0;
  numSelfColPairsA = 0;
  numSelfColPairsB = 0;
  if (mode == kGridModeNoPairs) {
    scene::PartnerWalk::run(scene, options, sortedGridPartners);
    // Global indices: A's tetrahedra first, then B's.
    const int firstOfB = static_cast<int>(numTetsA);
    const auto local = [firstOfB](int global) { return global < firstOfB ? global : global - firstOfB; };
    for (std::size_t t = 0; t < numTetsA + numTetsB; ++t) {
      const int partner = sortedGridPartners[t];
      if (partner < 0) continue;
      if (t < numTetsA) {
        indicesCollisionA[t] = local(partner);
      } else {
        indicesCollisionB[t - numTetsA] = local(partner);
      }
    }
  } else {
    // Pairs come sorted, so each tetrahedron keeps its partner of largest
    // index, as the brute force does.
    for (const BodyTetPair& pair : scene.detect(options).pairs) {
      if (pair.bodyA == pair.bodyB) {
        ++(pair.bodyA == kBodyA ? numSelfColPairsA : numSelfColPairsB);
        continue;
      }
      indicesCollisionA[pair.tetA] = pair.tetB;
      indicesCollisionB[pair.tetB] = std::max(indicesCollisionB[pair.tetB], pair.tetA);
      ++numCollisionPairs;
    }
  }
  // The walk runs the narrow phase as it meets each pair: no pair list to
  // find, and only the colliding pairs to sort.
  const SceneStats& stats = scene.stats();
  timeBBox = static_cast<float>(stats.uploadMilliseconds);
  timePopulateGrid = static_cast<float>(stats.tableMilliseconds);
  timeFindAllPairs = 0.0f;
  timeCollisionCheck = static_cast<float>(stats.walkMilliseconds);
  timeSortPairs = static_cast<float>(stats.resultsMilliseconds);
  timeSelfCollisionCheck = 0.0f;
  numPotentialPairs = static_cast<int>(std::min<std::size_t>(stats.candidatePairs, INT_MAX));
  numPotentialPairsNoDuplicates = numPotentialPairs;
  numLostGridInsertions = 0;
}

}  // namespace vorx
