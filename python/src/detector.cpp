/*
 * Runs one collision query per call on a facade that belongs to this detector, choosing among
 * three paths by the method fixed at construction. The constructor picks the device and then
 * registers the meshes in one of two ways. The grid methods hand both meshes to init. Both brute
 * forces add two objects and a result slot whose ids later calls use. The CPU reference needs no
 * facade state. detect() then passes the current positions to the matching path, which copies
 * partners, optional pair counts and phase timings into a fresh Detection.
 */
#include "detector.hpp"

#include <mutex>
#include <stdexcept>

#include "vorx_tetrahedron/device_choice/device_choice.hpp"

namespace quorvel_python {

namespace {

// Empty meshes give a null pointer, because front() on an empty vector is undefined; each
// Vector4u's four indices are read as a flat array.
unsigned int* firstIndex(std::vector<vorx::Vector4u>& tets) { return tets.empty() ? nullptr : tets.front().data(); }

unsigned int countOf(const std::vector<vorx::Vector4u>& tets) { return static_cast<unsigned int>(tets.size()); }

// The CPU reference takes Eigen vectors, so the flat x,y,z floats are regrouped: vertex v reads
// positions[3v], [3v+1] and [3v+2].
std::vector<Eigen::Vector3f> verticesOf(const float* positions, unsigned int count) {
  std::vector<Eigen::Vector3f> vertices(count);
  for (unsigned int v = 0; v < count; ++v) vertices[v] = Eigen::Vector3f(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
  return vertices;
}

bool isGrid(Method method) { return method == Method::kGrid || method == Method::kGridPairs; }

}  // namespace

// The outcome is cached in a static, so a process without a device throws on this call and on
// every later one, while the probe and global init run once.
void chooseDeviceOnce() {
  static std::once_flag chosen;
  static bool usable = false;
  std::call_once(chosen, [] {
    usable = vorx::wrapper_cuda::hasUsableDevice();
    if (usable) vorx::CollisionDetectionCuda::initCudaGlobal();
  });
  if (!usable) throw std::runtime_error("quorvel: no usable CUDA device (this module was built for the cuda backend)");
}

Detector::Detector(std::vector<vorx::Vector4u> tetsA, std::vector<vorx::Vector4u> tetsB, unsigned int numVerticesA,
                   unsigned int numVerticesB, const DetectorSettings& settings)
    : m_tetsA(std::move(tetsA)),
      m_tetsB(std::move(tetsB)),
      m_numVerticesA(numVerticesA),
      m_numVerticesB(numVerticesB),
      m_settings(settings) {
  // This runs for every method, 'cpu' included, so even the CPU reference needs a usable device.
  chooseDeviceOnce();
  // A Python caller reads results, not the grid's sizing lines.
  m_facade.setLog(nullptr);
  // Grid methods register both meshes in one init call and then set the cell hash and table
  // layout. Brute force instead adds two objects whose ids runBruteForce passes to updateObject.
  if (isGrid(m_settings.method)) {
    m_facade.init(numVerticesA, firstIndex(m_tetsA), countOf(m_tetsA), numVerticesB, firstIndex(m_tetsB),
                  countOf(m_tetsB));
    m_facade.hashingAlgorithm = m_settings.hash;
    m_facade.gridLayout = m_settings.table;
  } else if (m_settings.method != Method::kCpu) {
    m_results.idA = m_facade.addObject(numVerticesA, firstIndex(m_tetsA), countOf(m_tetsA));
    m_results.idB = m_facade.addObject(numVerticesB, firstIndex(m_tetsB), countOf(m_tetsB));
    // The slot is a member, so its address stays valid for as long as the facade it is registered
    // with.
    m_facade.addCallback(&m_results);
  }
}

Detection Detector::detect(const float* positionsA, const float* positionsB) {
  Detection detection;
  switch (m_settings.method) {
    case Method::kCpu:
      runCpuReference(positionsA, positionsB, detection);
      break;
    case Method::kBruteForce:
    case Method::kBruteForcePairs:
      runBruteForce(positionsA, positionsB, detection);
      break;
    case Method::kGrid:
    case Method::kGridPairs:
      runGrid(positionsA, positionsB, detection);
      break;
  }
  return detection;
}

void Detector::runCpuReference(const float* positionsA, const float* positionsB, Detection& detection) {
  vorx::ground_truth::CollisionDetectionTetrahedron reference;
  reference.checkCollisionGPR(verticesOf(positionsA, m_numVerticesA), m_tetsA, verticesOf(positionsB, m_numVerticesB),
                              m_tetsB, detection.partnerA, detection.partnerB, m_settings.overlapTest);
}

// Both positions are pushed before the check, because the check reads both objects; results are
// then read from the slot registered in the constructor.
void Detector::runBruteForce(const float* positionsA, const float* positionsB, Detection& detection) {
  // The facade only reads the positions it is handed.
  m_facade.updateObject(m_results.idA, const_cast<float*>(positionsA));
  m_facade.updateObject(m_results.idB, const_cast<float*>(positionsB));
  if (m_settings.method == Method::kBruteForce) {
    m_facade.checkCollision(m_settings.overlapTest, m_settings.selfCollision, m_settings.blockSize);
  } else {
    m_facade.checkCollisionNoLoop(m_settings.overlapTest, m_settings.selfCollision, m_settings.blockSize);
  }
  detection.partnerA = m_results.collisionData.indicesCollisionA;
  detection.partnerB = m_results.collisionData.indicesCollisionB;
  detection.collisionPairs = m_facade.numCollisionPairs;
  // Without self-collision, the self counts stay empty optionals, which Python sees as None.
  if (m_settings.selfCollision) {
    detection.selfPairsA = m_facade.numSelfColPairsA;
    detection.selfPairsB = m_facade.numSelfColPairsB;
  }
  detection.timings = {{"bounding_box", m_facade.timeBBox}, {"narrow_phase", m_facade.timeCollisionCheck}};
  if (m_settings.selfCollision) detection.timings.emplace_back("self_collision", m_facade.timeSelfCollisionCheck);
}

void Detector::runGrid(const float* positionsA, const float* positionsB, Detection& detection) {
  // Only grid-pairs (mode 2) reports pair counts and the find/sort timings. Plain grid passes 5
  // and reports bounding box, populate, optional self-collision and narrow phase only.
  const int mode = m_settings.method == Method::kGridPairs ? 2 : 5;
  m_facade.checkCollisionVORX(const_cast<float*>(positionsA), const_cast<float*>(positionsB), m_settings.overlapTest,
                              m_settings.selfCollision, m_settings.blockSize, mode);
  detection.partnerA = m_facade.indicesCollisionA;
  detection.partnerB = m_facade.indicesCollisionB;
  detection.timings = {{"bounding_box", m_facade.timeBBox}, {"populate", m_facade.timePopulateGrid}};
  if (m_settings.selfCollision) detection.timings.emplace_back("self_collision", m_facade.timeSelfCollisionCheck);
  if (mode == 2) {
    detection.collisionPairs = m_facade.numCollisionPairs;
    detection.potentialPairs = m_facade.numPotentialPairs;
    detection.uniquePairs = m_facade.numPotentialPairsNoDuplicates;
    if (m_settings.selfCollision) {
      detection.selfPairsA = m_facade.numSelfColPairsA;
      detection.selfPairsB = m_facade.numSelfColPairsB;
    }
    detection.timings.emplace_back("find_pairs", m_facade.timeFindAllPairs);
    detection.timings.emplace_back("sort_pairs", m_facade.timeSortPairs);
  }
  // Narrow phase is appended last, after the mode-2 entries, so the phase list keeps the same
  // position for it in both modes.
  detection.timings.emplace_back("narrow_phase", m_facade.timeCollisionCheck);
}

}  // namespace quorvel_python
