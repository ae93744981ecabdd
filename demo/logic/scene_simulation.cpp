/*
 * Drives one scene's collision queries and benchmarks. update turns B or advances the animation
 * frame, loads frame files, decides whether a query is wanted and runs it on world positions
 * through CollisionQuery. runQuery turns the answers into colliding triangles and, during a
 * benchmark, records a row per frame slot and run. A benchmark freezes the settings at its first
 * frame, loops the frames once per run and ends by writing a file whose header comes from the
 * frozen settings. Until initLibrary has been called, queries only clear the highlights.
 */
#include "logic/scene_simulation.hpp"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "benchmark/benchmark_file.hpp"
#include "render/mesh_geometry.hpp"
#include "utils/model_matrix.hpp"
#include "utils/tetgen_loader.hpp"

namespace vorx::demo {

namespace {

constexpr float kTwoPi = 6.2831855f;

/// One turn of B per 10 s at the demo's step, fixed by the first step any
/// scene takes and kept for the life of the program.
float rotationStep(float dt) {
  // As a static local, the first dt passed by any scene sets the step; dt = 0.02 gives 0.002·2π ≈
  // 0.0126 radians per step.
  static const float step = (dt / 10.0f) * kTwoPi;
  return step;
}

}  // namespace

SceneSimulation::SceneSimulation(const SceneEntry& entry)
    : name(entry.name), animated(entry.animated), frameCount(entry.frameCount), animationFolder(entry.animationFolder) {
  // The world buffers are sized to the models because toWorld writes into them.
  std::tie(modelA, tetsA, transformA, modelB, tetsB, transformB) = entry.loader();
  worldA.resize(modelA.size());
  worldB.resize(modelB.size());
  updateModelMatrices();
}

void SceneSimulation::initLibrary() {
  m_query = std::make_unique<CollisionQuery>(modelA.size(), tetsA, modelB.size(), tetsB);
  m_query->setHashingAlgorithm(settings.hashingAlgorithm);
}

void SceneSimulation::updateModelMatrices() {
  modelMatrixA = utils::modelMatrix(transformA);
  modelMatrixB = utils::modelMatrix(transformB);
}

void SceneSimulation::setHashingAlgorithm(int hashing) {
  settings.hashingAlgorithm = hashing;
  // Before initLibrary only the stored setting changes; initLibrary then applies it.
  if (m_query) m_query->setHashingAlgorithm(hashing);
}

void SceneSimulation::startBenchmark() {
  // Only animated scenes with frames can benchmark, and a start while one is running is ignored.
  if (!animated || benchmarkRunning || frameCount <= 0) return;
  benchmarkRunning = true;
  frameIndex = 0;
}

// While a benchmark runs, queries use the frozen copy, so settings changed meanwhile take effect
// only after it ends.
const BenchmarkSettings& SceneSimulation::activeSettings() const { return benchmarkRunning ? m_frozen : settings; }

bool SceneSimulation::loadFrame() {
  // A missing frame file leaves the positions as they were.
  const bool a = utils::loadTetGenFrame(utils::animationFramePath(animationFolder, 'A', frameIndex), modelA);
  const bool b = utils::loadTetGenFrame(utils::animationFramePath(animationFolder, 'B', frameIndex), modelB);
  // True when either mesh loaded a frame, which is what triggers the upload.
  return a || b;
}

bool SceneSimulation::queryWanted() const {
  return (!animated && rotateB) || checkCollision || (animated && animate && !noCollisionDetection) ||
         benchmarkRunning;
}

SceneSimulation::StepOutcome SceneSimulation::update(float dt) {
  StepOutcome outcome;
  const float step = rotationStep(dt);
  if (!animated && rotateB) {
    transformB.rotation.y() += step;
    // Past a full turn the angle restarts at 0.
    if (transformB.rotation.y() > kTwoPi) transformB.rotation.y() = 0.0f;
    updateModelMatrices();
  }
  // A frame index changed since the last step is loaded even while the animation is paused.
  if (frameIndex != lastFrameIndex) {
    lastFrameIndex = frameIndex;
    frameChanged = true;
  }
  if ((animated && animate) || frameChanged || benchmarkRunning) {
    outcome.positionsChanged = loadFrame();
    // The frame now shown. The index advances past it below, so that a
    // paused animation then loads the frame its number names.
    lastFrameIndex = frameIndex;
    // The first frame slot of the first run starts the benchmark.
    if (benchmarkRunning && frameIndex == 0 && benchmarkRun == 0) {
      // The settings stay as they are now until the benchmark ends, so the
      // storage sized here always fits what is recorded into it.
      m_frozen = settings;
      m_frozenRuns = std::max(runsPerFrame, 1);
      const auto columns = static_cast<int>(benchmarkColumnIds(m_frozen.method, m_frozen.selfCollisions).size());
      recording = BenchmarkRecording(frameCount, columns, m_frozenRuns);
    }
    // The index wraps at frameCount, so with 100 frames index 99 becomes 0.
    if ((animate || benchmarkRunning) && frameCount > 0) frameIndex = (frameIndex + 1) % frameCount;
    frameChanged = false;
  }
  // When no query is wanted, the outcome reports only whether positions were loaded.
  if (!queryWanted()) return outcome;
  runQuery();
  outcome.queried = true;
  // checkCollision is a one-shot request, cleared once it has been served.
  checkCollision = false;
  return outcome;
}

void SceneSimulation::resetReadouts() {
  hostTime = 0.0f;
  deviceTime = 0.0f;
  collidingA = 0;
  collidingB = 0;
}

bool SceneSimulation::refusedAllPairs(int method) {
  if (isGridMethod(method)) return false;
  // The product is computed in double, so two large counts cannot overflow it.
  const double pairs = static_cast<double>(tetsA.size()) * static_cast<double>(tetsB.size());
  if (pairs <= kMaxAllPairs) return false;
  std::ostringstream text;
  text << "Refused: this method tests all " << tetsA.size() << " x " << tetsB.size()
       << " tetrahedron pairs (more than 4e8); choose a VORX method.";
  message = text.str();
  return true;
}

void SceneSimulation::runQuery() {
  resetReadouts();
  const BenchmarkSettings& active = activeSettings();
  // With no library yet or a refused method, the highlights are cleared and a running benchmark
  // stops without writing a file.
  if (!m_query || refusedAllPairs(active.method)) {
    collidingTrianglesA.clear();
    collidingTrianglesB.clear();
    if (benchmarkRunning) {
      benchmarkRunning = false;
      benchmarkRun = 0;
    }
    return;
  }
  utils::toWorld(modelMatrixA, modelA, worldA);
  utils::toWorld(modelMatrixB, modelB, worldB);
  QueryResult result;
  try {
    result = m_query->run(active, worldA, worldB);
  } catch (const std::exception& error) {
    message = std::string("Query refused: ") + error.what();
    collidingTrianglesA.clear();
    collidingTrianglesB.clear();
    benchmarkRunning = false;
    benchmarkRun = 0;
    return;
  }
  // Outside a benchmark, a successful query clears an earlier refusal message.
  if (!benchmarkRunning) message.clear();
  hostTime = result.hostTime;
  deviceTime = result.deviceTime;
  collidingA = rendering::appendCollidingTriangles(*result.answersA, tetsA, collidingTrianglesA);
  collidingB = rendering::appendCollidingTriangles(*result.answersB, tetsB, collidingTrianglesB);
  if (benchmarkRunning) recordBenchmark(result);
}

void SceneSimulation::recordBenchmark(const QueryResult& result) {
  // frameIndex has already advanced past the frame just queried. Frame k's row therefore lands in
  // slot k+1 and the last frame's row in slot 0, which is why slot 0 marks the end of a run.
  recording.record(frameIndex, benchmarkRun, m_query->benchmarkRow(m_frozen, result));
  if (frameIndex != 0) return;
  // The last run's final slot finishes the benchmark; otherwise the next run starts over the
  // frames.
  if (benchmarkRun == m_frozenRuns - 1) {
    finishBenchmark();
  } else {
    ++benchmarkRun;
  }
}

void SceneSimulation::finishBenchmark() {
  benchmarkRunning = false;
  // The last frame is shown and marked as already loaded, so the next step does not reload it.
  frameIndex = frameCount - 1;
  lastFrameIndex = frameIndex;
  benchmarkRun = 0;
  BenchmarkHeader header;
  header.sceneName = name;
  header.methodKey = methodKey(m_frozen.method);
  header.blockSize = m_frozen.blockSize;
  header.overlapTestKey = overlapTestKey(m_frozen.overlapTest);
  header.selfCollisions = m_frozen.selfCollisions;
  header.hashingKey = hashingKey(m_frozen.method, m_frozen.hashingAlgorithm);
  // Only grid methods report the global data time.
  if (isGridMethod(m_frozen.method)) header.computeGlobalDataTime = m_query->facade().timeComputeGlobalData;
  header.frameCount = frameCount;
  header.runsPerFrame = m_frozenRuns;
  header.tetsA = tetsA.size();
  header.tetsB = tetsB.size();
  header.verticesA = modelA.size();
  header.verticesB = modelB.size();
  header.columns = benchmarkColumns(m_frozen.method, m_frozen.selfCollisions);
  const auto path = writeBenchmarkFile(animationFolder, header, recording);
  // A failed write leaves an empty path and says so in the message.
  lastBenchmarkFile = path ? *path : "";
  message = path ? "Benchmark written to " + *path : "Benchmark file could not be written.";
}

}  // namespace vorx::demo
