#pragma once
// One collision query of a scene's two meshes by any of the demo's detection
// methods: the library facade with both meshes registered, the CPU reference,
// and what a query yields (times, per-tetrahedron answers, counts, and the
// columns a benchmark records).

#include <Eigen/Core>
#include <vector>

#include "benchmark/benchmark_layout.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::demo {

/// Receives the brute force's results; the demo reads them, never invokes it.
struct CallbackDummy : Callback {
  using Callback::Callback;
  void invoke() override;
};

struct QueryResult {
  float hostTime = 0.0f;    ///< ms, the call as the caller sees it
  float deviceTime = 0.0f;  ///< ms, the sum of the library's phases (0 for the CPU reference)
  int collidingA = 0;       ///< tetrahedra of A with an answer other than -1
  int collidingB = 0;
  const std::vector<int>* answersA = nullptr;  ///< per tetrahedron: a partner or -1
  const std::vector<int>* answersB = nullptr;
};

class CollisionQuery {
 public:
  /// Registers both meshes with a facade of its own (the grid's pair by
  /// init, and objects A and B with a callback for the brute force).
  CollisionQuery(std::size_t numVerticesA, const std::vector<Vector4u>& tetsA, std::size_t numVerticesB,
                 const std::vector<Vector4u>& tetsB);
  CollisionQuery(const CollisionQuery&) = delete;
  CollisionQuery& operator=(const CollisionQuery&) = delete;

  /// One query of `settings.method` (values without a method of their own run
  /// the brute force without loop) on world positions of both meshes. The
  /// library's exceptions for bad settings pass through.
  QueryResult run(const BenchmarkSettings& settings, const std::vector<Eigen::Vector3f>& worldA,
                  const std::vector<Eigen::Vector3f>& worldB);

  /// The columns a benchmark records for the last query, in the order of
  /// benchmarkColumns(settings.method, settings.selfCollisions).
  std::vector<float> benchmarkRow(const BenchmarkSettings& settings, const QueryResult& result) const;

  /// Switches the grid's cell hash.
  void setHashingAlgorithm(int hashingAlgorithm);
  /// Switches the grid's table (the hashed buckets by default).
  void setGridLayout(GridLayout layout) { m_facade.gridLayout = layout; }

  const CollisionDetectionCuda& facade() const { return m_facade; }
  std::size_t numTetsA() const { return m_tetsA.size(); }
  std::size_t numTetsB() const { return m_tetsB.size(); }

 private:
  void resetReadouts();
  void runMethod(const BenchmarkSettings& settings, const std::vector<Eigen::Vector3f>& worldA,
                 const std::vector<Eigen::Vector3f>& worldB);
  float deviceTime(const BenchmarkSettings& settings) const;
  void pointAtAnswers(int method, QueryResult& result) const;
  float columnValue(Column column, const QueryResult& result) const;

  std::vector<Vector4u> m_tetsA;
  std::vector<Vector4u> m_tetsB;
  CollisionDetectionCuda m_facade;
  ground_truth::CollisionDetectionTetrahedron m_groundTruth;
  CallbackDummy m_callback;
  int m_idA = -1;
  int m_idB = -1;
  std::vector<int> m_cpuA;
  std::vector<int> m_cpuB;
};

}  // namespace vorx::demo
