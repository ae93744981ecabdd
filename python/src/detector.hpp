#pragma once
// One detector of the Python module: two meshes' tetrahedra, a method, an
// overlap test and their settings, fixed when it is made, and a facade of its
// own that answers detect() frame after frame. Plain C++: the module's
// bindings check and convert the Python arguments and release the GIL around
// detect().

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace quorvel_python {

enum class Method { kGrid, kGridPairs, kBruteForce, kBruteForcePairs, kCpu };

struct DetectorSettings {
  Method method = Method::kGrid;
  int overlapTest = 0;  ///< the library's overlap test index (0 SAT, 1 SAT-MTV, 2 GJK, 8 SAT on faces)
  int hash = 0;         ///< the grid's cell hash: 0 to 3, 4 for the layered table
  vorx::GridLayout table = vorx::GridLayout::kHashedBuckets;  ///< the grid's table
  bool selfCollision = false;
  unsigned int blockSize = 128;
};

/// What one detect() found and measured.
struct Detection {
  std::vector<int> partnerA;  ///< per tetrahedron of A: a partner in B (or in A, with self-collisions), or -1
  std::vector<int> partnerB;
  /// Pair counts, where the method counts them.
  std::optional<int> collisionPairs;
  std::optional<int> potentialPairs;  ///< meetings of two boxes in a cell (grid-pairs)
  std::optional<int> uniquePairs;     ///< candidate pairs, each once (grid-pairs)
  std::optional<int> selfPairsA;
  std::optional<int> selfPairsB;
  /// Phase timings in milliseconds, in the order the phases run.
  std::vector<std::pair<std::string, float>> timings;
};

class Detector {
 public:
  /// The tetrahedra are four vertex indices each, checked against the
  /// vertex counts by the caller.
  Detector(std::vector<vorx::Vector4u> tetsA, std::vector<vorx::Vector4u> tetsB, unsigned int numVerticesA,
           unsigned int numVerticesB, const DetectorSettings& settings);
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  /// Finds the colliding tetrahedra for vertex positions of A and B (three
  /// floats per vertex, as many vertices as the detector was made for). The
  /// library's exceptions for bad input pass through.
  Detection detect(const float* positionsA, const float* positionsB);

  unsigned int numVerticesA() const { return m_numVerticesA; }
  unsigned int numVerticesB() const { return m_numVerticesB; }
  const DetectorSettings& settings() const { return m_settings; }

 private:
  /// Receives the brute force's results; nothing calls it.
  struct ResultSlot : vorx::Callback {
    using vorx::Callback::Callback;
    void invoke() override {}
  };

  void runCpuReference(const float* positionsA, const float* positionsB, Detection& detection);
  void runBruteForce(const float* positionsA, const float* positionsB, Detection& detection);
  void runGrid(const float* positionsA, const float* positionsB, Detection& detection);

  std::vector<vorx::Vector4u> m_tetsA;
  std::vector<vorx::Vector4u> m_tetsB;
  unsigned int m_numVerticesA;
  unsigned int m_numVerticesB;
  DetectorSettings m_settings;
  vorx::CollisionDetectionCuda m_facade;
  ResultSlot m_results{0, 1};
};

/// Chooses the device once per process. Throws std::runtime_error where no
/// device can be used (the CUDA backend on a machine without a usable GPU),
/// instead of the exit that device choice makes.
void chooseDeviceOnce();

}  // namespace quorvel_python
