#pragma once
// Everything a scene does that is not drawing: its meshes and transforms,
// animation frames, collision queries by the selected method, the colliding
// triangles to highlight, and benchmarks. The demo's scene logic drives it
// once per fixed step and uploads what changed; tests drive it directly.

#include <Eigen/Core>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark_layout.hpp"
#include "benchmark/benchmark_recording.hpp"
#include "logic/collision_query.hpp"
#include "scenes/scene_registry.hpp"

namespace vorx::demo {

/// The all-pairs methods (CPU reference, brute force) are refused above this
/// many tetrahedron pairs: one query would take longer than a second on the
/// host reference and would freeze the window for hours on the largest
/// scenes.
inline constexpr double kMaxAllPairs = 4e8;

class SceneSimulation {
 public:
  explicit SceneSimulation(const SceneEntry& entry);

  /// Registers both meshes with the library (a facade of this scene's own).
  void initLibrary();

  struct StepOutcome {
    bool positionsChanged = false;  ///< a new animation frame was read
    bool queried = false;           ///< a query ran: new highlights and read-outs
  };
  /// One fixed step of dt seconds.
  StepOutcome update(float dt);

  /// Model matrix of A or B, after a transform edit.
  void updateModelMatrices();
  void setHashingAlgorithm(int hashing);
  /// Starts a benchmark on the next update (animated scenes).
  void startBenchmark();
  /// The settings a query uses now: while a benchmark runs, those it started with.
  const BenchmarkSettings& activeSettings() const;
  bool settingsFrozen() const { return benchmarkRunning; }
  const CollisionDetectionCuda* facade() const { return m_query ? &m_query->facade() : nullptr; }

  // Scene data.
  std::string name;
  bool animated = false;
  int frameCount = 0;
  std::string animationFolder;
  Positions modelA, modelB;
  Tetrahedra tetsA, tetsB;
  utils::TransformData transformA, transformB;
  Eigen::Matrix4f modelMatrixA = Eigen::Matrix4f::Identity();
  Eigen::Matrix4f modelMatrixB = Eigen::Matrix4f::Identity();
  Positions worldA, worldB;

  // Settings, written by the panel.
  BenchmarkSettings settings;  ///< method 2, SAT, 128 threads per block, DJB2, no self-collisions
  bool checkCollision = false;
  bool rotateB = false;
  bool animate = false;
  bool noCollisionDetection = false;
  int runsPerFrame = 10;

  // Read-outs of the last query.
  float hostTime = 0.0f;
  float deviceTime = 0.0f;
  int collidingA = 0;
  int collidingB = 0;
  std::vector<std::uint32_t> collidingTrianglesA, collidingTrianglesB;
  std::string message;  ///< why the last query was refused, or where a benchmark went

  // Animation and benchmark.
  int frameIndex = 0;
  int lastFrameIndex = 0;
  bool frameChanged = false;
  bool benchmarkRunning = false;
  int benchmarkRun = 0;
  BenchmarkRecording recording;
  std::string lastBenchmarkFile;

 private:
  bool loadFrame();
  bool queryWanted() const;
  void runQuery();
  bool refusedAllPairs(int method);
  void resetReadouts();
  void recordBenchmark(const QueryResult& result);
  void finishBenchmark();

  std::unique_ptr<CollisionQuery> m_query;
  BenchmarkSettings m_frozen;  ///< the settings of the running benchmark
  int m_frozenRuns = 0;
};

}  // namespace vorx::demo
