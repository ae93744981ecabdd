/*
 * Runs one collision query of two tetrahedral meshes by the method the settings choose, and
 * gathers its result. The constructor registers both meshes with the facade once, as the grid pair
 * and as objects A and B with a callback. run clears the facade's pair counters, dispatches to the
 * CPU reference or to a facade call, and times that call on the host. It then sums the device
 * phase times, points at the answer arrays the method filled and counts the colliding tetrahedra.
 * benchmarkRow turns that result and the facade's readouts into values in benchmarkColumnIds
 * order.
 */
#include "logic/collision_query.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace vorx::demo {

namespace {

float* firstFloat(const std::vector<Eigen::Vector3f>& positions) {
  // The facade takes mutable pointers but only reads positions.
  return positions.empty() ? nullptr : const_cast<float*>(positions.front().data());
}

// Gives null for an empty mesh; the facade then receives a count of 0 with it.
unsigned* firstIndex(std::vector<Vector4u>& tets) { return tets.empty() ? nullptr : tets.front().data(); }

int countColliding(const std::vector<int>& answers) {
  // An answer of -1 means no partner; every other value counts as colliding.
  return static_cast<int>(std::count_if(answers.begin(), answers.end(), [](int answer) { return answer != -1; }));
}

}  // namespace

void CallbackDummy::invoke() { std::cout << "idA: " << idA << '\n' << "idB: " << idB << '\n'; }

CollisionQuery::CollisionQuery(std::size_t numVerticesA, const std::vector<Vector4u>& tetsA, std::size_t numVerticesB,
                               const std::vector<Vector4u>& tetsB)
    : m_tetsA(tetsA), m_tetsB(tetsB), m_callback(0, 1) {
  const auto verticesA = static_cast<unsigned>(numVerticesA);
  const auto verticesB = static_cast<unsigned>(numVerticesB);
  const auto countA = static_cast<unsigned>(m_tetsA.size());
  const auto countB = static_cast<unsigned>(m_tetsB.size());
  m_facade.init(verticesA, firstIndex(m_tetsA), countA, verticesB, firstIndex(m_tetsB), countB);
  m_idA = m_facade.addObject(verticesA, firstIndex(m_tetsA), countA);
  m_idB = m_facade.addObject(verticesB, firstIndex(m_tetsB), countB);
  m_callback.idA = m_idA;
  m_callback.idB = m_idB;
  // The callback is a member, so the address handed to the facade stays valid as long as this
  // query exists.
  m_facade.addCallback(&m_callback);
}

void CollisionQuery::setHashingAlgorithm(int hashingAlgorithm) {
  m_facade.hashingAlgorithm = hashingAlgorithm;
  m_facade.updateConfigVORX();
}

// Zeroed before every query, so any pair count the chosen method leaves alone reads 0 rather than
// an earlier query's value.
void CollisionQuery::resetReadouts() {
  m_facade.numCollisionPairs = 0;
  m_facade.numPotentialPairs = 0;
  m_facade.numPotentialPairsNoDuplicates = 0;
  m_facade.numSelfColPairsA = 0;
  m_facade.numSelfColPairsB = 0;
}

void CollisionQuery::runMethod(const BenchmarkSettings& settings, const std::vector<Eigen::Vector3f>& worldA,
                               const std::vector<Eigen::Vector3f>& worldB) {
  // The CPU reference reads the positions directly. The brute-force methods upload them per object
  // first, and the VORX methods take them inside the call.
  switch (settings.method) {
    case kMethodCpu:
      m_groundTruth.checkCollisionGPR(worldA, m_tetsA, worldB, m_tetsB, m_cpuA, m_cpuB, settings.overlapTest);
      return;
    case kMethodGpuLoop:
      m_facade.updateObject(m_idA, firstFloat(worldA));
      m_facade.updateObject(m_idB, firstFloat(worldB));
      m_facade.checkCollision(settings.overlapTest, settings.selfCollisions, settings.blockSize);
      return;
    case kMethodVorxThrust:
    // VORX thrust and VORX without pairs share one facade call, told apart by the method passed
    // last.
    case kMethodVorxNoPairs:
      m_facade.checkCollisionVORX(firstFloat(worldA), firstFloat(worldB), settings.overlapTest,
                                  settings.selfCollisions, settings.blockSize, settings.method);
      return;
    // Every other method value, including kMethodGpuNoLoop, runs the brute force without loop.
    default:
      m_facade.updateObject(m_idA, firstFloat(worldA));
      m_facade.updateObject(m_idB, firstFloat(worldB));
      m_facade.checkCollisionNoLoop(settings.overlapTest, settings.selfCollisions, settings.blockSize);
      return;
  }
}

float CollisionQuery::deviceTime(const BenchmarkSettings& settings) const {
  if (settings.method == kMethodCpu) return 0.0f;
  // Which phases are added depends on the method: the grid population only for grid methods, pair
  // finding and sorting only for VORX thrust, and self collision only when enabled.
  float time = m_facade.timeBBox + m_facade.timeCollisionCheck;
  if (isGridMethod(settings.method)) time += m_facade.timePopulateGrid;
  if (settings.method == kMethodVorxThrust) time += m_facade.timeFindAllPairs + m_facade.timeSortPairs;
  if (settings.selfCollisions) time += m_facade.timeSelfCollisionCheck;
  return time;
}

void CollisionQuery::pointAtAnswers(int method, QueryResult& result) const {
  if (method == kMethodCpu) {
    result.answersA = &m_cpuA;
    result.answersB = &m_cpuB;
  } else if (isGridMethod(method)) {
    result.answersA = &m_facade.indicesCollisionA;
    result.answersB = &m_facade.indicesCollisionB;
  } else {
    result.answersA = &m_callback.collisionData.indicesCollisionA;
    result.answersB = &m_callback.collisionData.indicesCollisionB;
  }
}

QueryResult CollisionQuery::run(const BenchmarkSettings& settings, const std::vector<Eigen::Vector3f>& worldA,
                                const std::vector<Eigen::Vector3f>& worldB) {
  resetReadouts();
  // The host time spans only the method call, not the reset or the counting of answers.
  const auto start = std::chrono::steady_clock::now();
  runMethod(settings, worldA, worldB);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  QueryResult result;
  // Nanoseconds divided by 1e6 give milliseconds, so 2,500,000 ns becomes 2.5 ms.
  result.hostTime = static_cast<float>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e6f;
  result.deviceTime = deviceTime(settings);
  pointAtAnswers(settings.method, result);
  // pointAtAnswers set both pointers just above, on every path.
  result.collidingA = countColliding(*result.answersA);
  result.collidingB = countColliding(*result.answersB);
  return result;
}

float CollisionQuery::columnValue(Column column, const QueryResult& result) const {
  switch (column) {
    case Column::kHostTime: return result.hostTime;
    case Column::kDeviceTime: return result.deviceTime;
    case Column::kBBoxTime: return m_facade.timeBBox;
    case Column::kPopulateTime: return m_facade.timePopulateGrid;
    case Column::kSelfCollisionTime: return m_facade.timeSelfCollisionCheck;
    case Column::kFindPairsTime: return m_facade.timeFindAllPairs;
    case Column::kSortPairsTime: return m_facade.timeSortPairs;
    case Column::kCollisionTime: return m_facade.timeCollisionCheck;
    case Column::kCollidingA: return static_cast<float>(result.collidingA);
    case Column::kCollidingB: return static_cast<float>(result.collidingB);
    case Column::kPotentialPairsWithDuplicates: return static_cast<float>(m_facade.numPotentialPairs);
    case Column::kPotentialPairs: return static_cast<float>(m_facade.numPotentialPairsNoDuplicates);
    case Column::kCollisionPairs: return static_cast<float>(m_facade.numCollisionPairs);
    case Column::kSelfCollisionPairsA: return static_cast<float>(m_facade.numSelfColPairsA);
    case Column::kSelfCollisionPairsB: return static_cast<float>(m_facade.numSelfColPairsB);
  }
  // Reached only for a value outside the enumerators.
  return 0.0f;
}

std::vector<float> CollisionQuery::benchmarkRow(const BenchmarkSettings& settings, const QueryResult& result) const {
  std::vector<float> row;
  // Uses the same order as benchmarkColumns. A row therefore lines up with the file's header and
  // with the column count the recording was sized for.
  for (Column column : benchmarkColumnIds(settings.method, settings.selfCollisions)) {
    row.push_back(columnValue(column, result));
  }
  return row;
}

}  // namespace vorx::demo
