// The facade's entry to the hierarchical grid: checkCollisionVORX and
// updateConfigVORX.

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/bounding_box.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx {

namespace {

// A NaN or infinite coordinate has no cell, and neither has a tetrahedron of
// a mesh whose coordinates lie so far apart that their difference overflows
// a float (its extent and its cells are measured from the mesh's box).
// Rather than leave such a tetrahedron out of the answer, the frame is
// refused before anything runs. Returns the box around the positions
// (empty, lo > hi, where there are none).
BoxPass requireGridPositions(const float* positions, unsigned int numPositions, const char* mesh) {
  if (numPositions != 0 && positions == nullptr) {
    throw std::invalid_argument(std::string("checkCollisionVORX: positions of mesh ") + mesh + " are null");
  }
  float lo[3] = {0.0f, 0.0f, 0.0f};
  float hi[3] = {0.0f, 0.0f, 0.0f};
  for (std::size_t k = 0; k < 3 * static_cast<std::size_t>(numPositions); ++k) {
    const float x = positions[k];
    if (!std::isfinite(x)) {
      throw std::invalid_argument(std::string("checkCollisionVORX: vertex ") + std::to_string(k / 3) + " of mesh " +
                                  mesh + " has a coordinate that is not finite");
    }
    const std::size_t axis = k % 3;
    lo[axis] = k < 3 ? x : std::min(lo[axis], x);
    hi[axis] = k < 3 ? x : std::max(hi[axis], x);
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(hi[axis] - lo[axis])) {
      throw std::invalid_argument(std::string("checkCollisionVORX: the coordinates of mesh ") + mesh +
                                  " span more than the float range along axis " + std::to_string(axis));
    }
  }
  if (numPositions == 0) return BoxPass{0.0f, make_float3(1.0f, 1.0f, 1.0f), make_float3(0.0f, 0.0f, 0.0f)};
  return BoxPass{0.0f, make_float3(lo[0], lo[1], lo[2]), make_float3(hi[0], hi[1], hi[2])};
}

/// The sorted cells are measured from the box around both meshes, which must
/// itself lie within the float range.
void requireOneFloatRange(const BoxPass& a, const BoxPass& b) {
  const float spans[3] = {std::max(a.hi.x, b.hi.x) - std::min(a.lo.x, b.lo.x),
                          std::max(a.hi.y, b.hi.y) - std::min(a.lo.y, b.lo.y),
                          std::max(a.hi.z, b.hi.z) - std::min(a.lo.z, b.lo.z)};
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(spans[axis])) {
      throw std::invalid_argument("checkCollisionVORX: the coordinates of meshes A and B together span more than "
                                  "the float range along axis " + std::to_string(axis));
    }
  }
}

}  // namespace

void CollisionDetectionCuda::checkCollisionVORX(float* positionsA, float* positionsB, int overlapTest,
                                                bool selfCollision, unsigned int blockSize, int mode) {
  if (objA == nullptr || objB == nullptr) throw std::invalid_argument("checkCollisionVORX: call init first");
  const BoxPass boxA = requireGridPositions(positionsA, objA->m_data.numPositions, "A");
  const BoxPass boxB = requireGridPositions(positionsB, objB->m_data.numPositions, "B");
  // Everything the grid check would refuse is refused here, before the
  // results are reset or anything is uploaded.
  requireGridMode(mode);
  requireBlockSize(blockSize);
  requireGpuOverlapTest(overlapTest);
  if (gridLayout == GridLayout::kSortedCells) requireOneFloatRange(boxA, boxB);

  objA->resetIndicesCollision();
  objB->resetIndicesCollision();
  uploadPositions(objA, positionsA);
  uploadPositions(objB, positionsB);
  if (gridLayout == GridLayout::kSortedCells) {
    // Its own pass finds the boxes; the meshes' boxes meet as their vertices' do.
    const BoxPass meeting{0.0f, make_float3(std::max(boxA.lo.x, boxB.lo.x), std::max(boxA.lo.y, boxB.lo.y),
                                            std::max(boxA.lo.z, boxB.lo.z)),
                          make_float3(std::min(boxA.hi.x, boxB.hi.x), std::min(boxA.hi.y, boxB.hi.y),
                                      std::min(boxA.hi.z, boxB.hi.z))};
    bboxOverlap = meeting.overlapAlongX();
    runSortedGridCheck(positionsA, positionsB, overlapTest, selfCollision, mode);
    return;
  }
  const BoxPass boxes = wrapper_cuda::computeBoxes(objA, objB);
  timeBBox = boxes.milliseconds;
  bboxOverlap = boxes.overlapAlongX();
  rebuildGridIfNeeded();
  runGridCheck(boxes, overlapTest, selfCollision, blockSize, mode);
  // A grid is sized by the frame it was built on. A frame whose tetrahedra
  // outgrew it by more than its levels reach (a mesh that started collapsed
  // into a point, say) leaves them out of the grid; that frame runs again on
  // a grid built for it, which holds every finite tetrahedron.
  if (grid->report().numSkippedTetrahedra != 0) {
    buildGrid();
    objA->resetIndicesCollision();
    objB->resetIndicesCollision();
    runGridCheck(boxes, overlapTest, selfCollision, blockSize, mode);
  }
  copyGridResults();
}

void CollisionDetectionCuda::runGridCheck(const BoxPass& boxes, int overlapTest, bool selfCollision,
                                          unsigned int blockSize, int mode) {
  grid->checkCollision(boxes, overlapTest, selfCollision, blockSize, mode);
  frameCounter = grid->m_data.frame;
}

// A grid is built for the objects it was given and the sizes they had; a
// changed count of either object (or new objects after init, which drops
// the grid) builds a new one, and the old one is freed.
void CollisionDetectionCuda::rebuildGridIfNeeded() {
  if (grid != nullptr && gridNumIndicesA == objA->m_data.numIndices &&
      gridNumIndicesB == objB->m_data.numIndices) {
    return;
  }
  buildGrid();
}

// Sized by the objects' current positions (uploaded, with their boxes).
void CollisionDetectionCuda::buildGrid() {
  delete grid;
  grid = nullptr;
  auto fresh = std::make_unique<GridCuda>(objA, objB);
  fresh->log = logDestination;
  timeComputeGlobalData = fresh->computeDataGlobal();
  fresh->init(hashingAlgorithm);
  grid = fresh.release();
  gridNumIndicesA = objA->m_data.numIndices;
  gridNumIndicesB = objB->m_data.numIndices;
}

void CollisionDetectionCuda::copyGridResults() {
  const GridReport& report = grid->report();
  timePopulateGrid = report.timePopulate;
  timeFindAllPairs = report.timeFindPairs;
  timeSortPairs = report.timeCleanUp;
  timeCollisionCheck = report.timeNarrowPhase;
  timeSelfCollisionCheck = report.timeSelfCollision;
  numCollisionPairs = report.numCollisions;
  numPotentialPairs = report.numPairs;
  numPotentialPairsNoDuplicates = report.numUniquePairs;
  numSelfColPairsA = report.numSelfColA;
  numSelfColPairsB = report.numSelfColB;
  numLostGridInsertions = report.numLostInsertions;
  objA->getIndicesCollision(indicesCollisionA, frameCounter);
  objB->getIndicesCollision(indicesCollisionB, frameCounter);
}

void CollisionDetectionCuda::updateConfigVORX() {
  if (grid == nullptr) return;
  grid->m_data.hashMode = hashingAlgorithm;
  grid->memcpyGridData();
}

}  // namespace vorx
