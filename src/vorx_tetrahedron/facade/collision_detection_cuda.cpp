/*
 * Sets up the facade's meshes and runs its brute-force and SAT checks. init builds the pair A and
 * B used by checkCollisionSAT and the grid checks, while addObject fills a separate list of
 * objects, addressed by id, that callbacks name for checkCollision and checkCollisionNoLoop. Every
 * mesh is checked on the host before any device object is built, so a bad index throws
 * std::invalid_argument rather than reaching a kernel. Positions always pass through
 * uploadPositions, which widens xyz triples to four floats in one reused host buffer before the
 * copy to the device.
 */
#include "vorx_tetrahedron/collision_detection_cuda.h"

#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/bounding_box.hpp"
#include "vorx_tetrahedron/brute_force/brute_force.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/device_choice/device_choice.hpp"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"
#include "vorx_tetrahedron/scene.hpp"

namespace vorx {

namespace {

// checkCollisionSAT takes no block size from its caller, so it passes this one to detect.
constexpr unsigned int kSatBlockSize = 256;
// Fills callback barycentric entries of tetrahedra without a collision, with the same -1 index the
// index vectors use.
constexpr CollisionData::BarycentricData kNoBarycentric{-1, {0.0f, 0.0f, 0.0f, 0.0f}};

/// Refuses a mesh that would make kernels read outside its arrays.
void requireValidMesh(unsigned int numPositions, const unsigned int* indices, unsigned int numIndices,
                      const char* caller) {
  // With numIndices zero a null pointer passes, and the loop below reads nothing.
  if (numIndices != 0 && indices == nullptr) {
    throw std::invalid_argument(std::string(caller) + ": indices is null but numIndices is " +
                                std::to_string(numIndices));
  }
  // Four vertex entries per tetrahedron; the product is taken in size_t so a large numIndices
  // cannot wrap. Example: numIndices 2 gives 8 entries, and a bad entry 5 is reported as
  // tetrahedron 1.
  const std::size_t count = 4 * static_cast<std::size_t>(numIndices);
  for (std::size_t k = 0; k < count; ++k) {
    if (indices[k] >= numPositions) {
      throw std::invalid_argument(std::string(caller) + ": tetrahedron " + std::to_string(k / 4) + " uses vertex " +
                                  std::to_string(indices[k]) + " but the mesh has " + std::to_string(numPositions) +
                                  " vertices");
    }
  }
}

// Allocates device storage for the vertices and tetrahedra and copies the indices; positions come
// later through uploadPositions. The caller owns the returned object.
CollObjCuda* createObject(int objectId, unsigned int numPositions, unsigned int* indices, unsigned int numIndices,
                          std::ostream* log) {
  auto* object = new CollObjCuda();
  object->log = log;
  object->m_data.objectId = objectId;
  object->malloc(numPositions, numIndices);
  object->memcpyIndices(indices);
  return object;
}

}  // namespace

CollisionDetectionCuda::CollisionDetectionCuda() = default;

// cudaFree of a null pointer does nothing, so a facade that never ran a brute-force query is fine
// here.
CollisionDetectionCuda::~CollisionDetectionCuda() {
  cudaFree(d_bruteForceCounters);
  delete grid;  // before the objects it refers to
  for (CollObjCuda* object : objects) delete object;
  delete objA;
  delete objB;
}

void CollisionDetectionCuda::initCudaGlobal() { wrapper_cuda::initCuda(); }

// Kept for objects created later, and handed to every existing object and to the grid.
void CollisionDetectionCuda::setLog(std::ostream* log) {
  logDestination = log;
  for (CollObjCuda* object : objects) object->log = log;
  for (CollObjCuda* object : {objA, objB}) {
    if (object != nullptr) object->log = log;
  }
  if (grid != nullptr) grid->log = log;
}

void CollisionDetectionCuda::init(unsigned int numPositionsA, unsigned int* indicesA, unsigned int numIndicesA,
                                  unsigned int numPositionsB, unsigned int* indicesB, unsigned int numIndicesB) {
  // Both meshes are checked before anything is freed, so a refused mesh leaves the previous pair
  // and grid in place.
  requireValidMesh(numPositionsA, indicesA, numIndicesA, "init (mesh A)");
  requireValidMesh(numPositionsB, indicesB, numIndicesB, "init (mesh B)");
  // The grid refers to the objects it was built for.
  delete grid;
  grid = nullptr;
  // The scene holds the old meshes' tetrahedra, so it is rebuilt on the next sorted-cell check.
  sortedGrid.reset();
  delete objA;
  delete objB;
  // Nulled first so that, if creating A or B throws, the destructor does not delete the old
  // objects again.
  objA = nullptr;
  objB = nullptr;
  objA = createObject(0, numPositionsA, indicesA, numIndicesA, logDestination);
  objB = createObject(1, numPositionsB, indicesB, numIndicesB, logDestination);
  // resize keeps existing entries; only added entries start at -1.
  indicesCollisionA.resize(numIndicesA, -1);
  indicesCollisionB.resize(numIndicesB, -1);
  // Room for the larger mesh in four-float form, so uploading either mesh needs no reallocation.
  positionsBuffer.reserve(4 * static_cast<std::size_t>(std::max(numPositionsA, numPositionsB)));
}

// objectById reads objects[id], so ids stay valid only while each id handed out equals the
// object's position in the list.
int CollisionDetectionCuda::addObject(unsigned int numPositions, unsigned int* indices, unsigned int numIndices) {
  requireValidMesh(numPositions, indices, numIndices, "addObject");
  const int id = static_cast<int>(nextObjectId);
  objects.push_back(createObject(id, numPositions, indices, numIndices, logDestination));
  ++nextObjectId;
  return id;
}

CollObjCuda* CollisionDetectionCuda::objectById(int id, const char* caller) const {
  if (id < 0 || static_cast<std::size_t>(id) >= objects.size()) {
    throw std::out_of_range(std::string(caller) + ": no object with id " + std::to_string(id) + " (there are " +
                            std::to_string(objects.size()) + ")");
  }
  return objects[static_cast<std::size_t>(id)];
}

// Sizes the callback's result vectors to the tetrahedron counts of its two objects; an unknown id
// throws out_of_range before anything changes.
void CollisionDetectionCuda::addCallback(Callback* callback) {
  if (callback == nullptr) throw std::invalid_argument("addCallback: callback is null");
  const CollObjCuda* a = objectById(callback->idA, "addCallback");
  const CollObjCuda* b = objectById(callback->idB, "addCallback");
  CollisionData& data = callback->collisionData;
  data.indicesCollisionA.resize(a->m_data.numIndices, -1);
  data.barycentricA.resize(a->m_data.numIndices, kNoBarycentric);
  data.indicesCollisionB.resize(b->m_data.numIndices, -1);
  data.barycentricB.resize(b->m_data.numIndices, kNoBarycentric);
  callbacks.push_back(callback);
}

// Example: vertex 1 at (4, 5, 6) becomes buffer entries 4 to 7 as 4, 5, 6, 1.
void CollisionDetectionCuda::uploadPositions(CollObjCuda* object, const float* positions) {
  const unsigned int numPositions = object->m_data.numPositions;
  if (numPositions != 0 && positions == nullptr) {
    throw std::invalid_argument("positions is null but the mesh has " + std::to_string(numPositions) + " vertices");
  }
  positionsBuffer.resize(4 * static_cast<std::size_t>(numPositions));
  for (std::size_t v = 0; v < numPositions; ++v) {
    positionsBuffer[4 * v] = positions[3 * v];
    positionsBuffer[4 * v + 1] = positions[3 * v + 1];
    positionsBuffer[4 * v + 2] = positions[3 * v + 2];
    positionsBuffer[4 * v + 3] = 1.0f;
  }
  object->memcpyPositions(positionsBuffer.data());
}

void CollisionDetectionCuda::updateObject(int id, float* positions) {
  uploadPositions(objectById(id, "updateObject"), positions);
}

// Allocated on first use and reused by every later brute-force or SAT query; freed in the
// destructor.
wrapper_cuda::BruteForceCounters* CollisionDetectionCuda::bruteForceCounters() {
  if (d_bruteForceCounters == nullptr) {
    VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&d_bruteForceCounters), sizeof(wrapper_cuda::BruteForceCounters)));
  }
  return d_bruteForceCounters;
}

// The counts and times of the passes a query does not run stay the facade's
// own from its last query.
wrapper_cuda::BruteForceReport CollisionDetectionCuda::bruteForceReport() const {
  return {timeCollisionCheck, timeSelfCollisionCheck, static_cast<std::uint32_t>(numCollisionPairs),
          static_cast<std::uint32_t>(numSelfColPairsA), static_cast<std::uint32_t>(numSelfColPairsB)};
}

// The facade's fields and the published report end with the same values.
void CollisionDetectionCuda::takeBruteForceReport(const wrapper_cuda::BruteForceReport& report) {
  timeCollisionCheck = report.timeCollisionCheck;
  timeSelfCollisionCheck = report.timeSelfCollisionCheck;
  numCollisionPairs = static_cast<int>(report.pairs);
  numSelfColPairsA = static_cast<int>(report.selfPairsA);
  numSelfColPairsB = static_cast<int>(report.selfPairsB);
  wrapper_cuda::publishReport(report);
}

void CollisionDetectionCuda::runBruteForce(bool loop, int overlapTest, bool selfCollision, unsigned int blockSize) {
  // Every id is checked before the first pair runs, so a bad callback
  // changes nothing.
  for (const Callback* callback : callbacks) {
    objectById(callback->idA, loop ? "checkCollision" : "checkCollisionNoLoop");
    objectById(callback->idB, loop ? "checkCollision" : "checkCollisionNoLoop");
  }
  const auto shape = loop ? wrapper_cuda::BruteForceShape::kLoop : wrapper_cuda::BruteForceShape::kNoLoop;
  // One report runs through every callback, each detect call adding to it; with no callbacks it is
  // published unchanged.
  wrapper_cuda::BruteForceReport report = bruteForceReport();
  for (Callback* callback : callbacks) {
    // The ids were checked above, so plain indexing is enough here.
    CollObjCuda* a = objects[static_cast<std::size_t>(callback->idA)];
    CollObjCuda* b = objects[static_cast<std::size_t>(callback->idB)];
    a->resetIndicesCollision();
    b->resetIndicesCollision();
    const BoxPass boxes = wrapper_cuda::computeBoxes(a, b);
    // Only the last callback's box time remains.
    timeBBox = boxes.milliseconds;
    wrapper_cuda::detect(shape, a, b, boxes, bruteForceCounters(), overlapTest, selfCollision, blockSize, report);
    CollisionData& data = callback->collisionData;
    a->getIndicesCollision(data.indicesCollisionA, data.barycentricA);
    b->getIndicesCollision(data.indicesCollisionB, data.barycentricB);
  }
  takeBruteForceReport(report);
}

// Differs from checkCollisionNoLoop only in the loop shape passed to detect.
void CollisionDetectionCuda::checkCollision(int overlapTest, bool selfCollision, unsigned int blockSize) {
  runBruteForce(true, overlapTest, selfCollision, blockSize);
}

void CollisionDetectionCuda::checkCollisionNoLoop(int overlapTest, bool selfCollision, unsigned int blockSize) {
  runBruteForce(false, overlapTest, selfCollision, blockSize);
}

void CollisionDetectionCuda::checkCollisionSAT(float* positionsA, float* positionsB) {
  // objA and objB exist only after init.
  if (objA == nullptr || objB == nullptr) throw std::invalid_argument("checkCollisionSAT: call init first");
  objA->resetIndicesCollision();
  objB->resetIndicesCollision();
  // Positions are uploaded after the reset and before the boxes are computed from them.
  uploadPositions(objA, positionsA);
  uploadPositions(objB, positionsB);
  const BoxPass boxes = wrapper_cuda::computeBoxes(objA, objB);
  // Its counts and times go to the calling thread's view only, as they
  // always have; the facade's fields belong to checkCollision.
  wrapper_cuda::BruteForceReport report = wrapper_cuda::viewedReport();
  // Always the loop shape and the SAT test, with no self-collision.
  wrapper_cuda::detect(wrapper_cuda::BruteForceShape::kLoop, objA, objB, boxes, bruteForceCounters(), kOverlapTestSAT,
                       false, kSatBlockSize, report);
  wrapper_cuda::publishReport(report);
  // Results go to the facade's own vectors, not to any callback.
  objA->getIndicesCollision(indicesCollisionA);
  objB->getIndicesCollision(indicesCollisionB);
}

}  // namespace vorx
