#pragma once
// quorvel-bench's command line.

#include <optional>
#include <string>
#include <vector>

#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::bench {

struct MeshPair {
  std::string baseA;
  std::string baseB;
};

struct BenchOptions {
  std::vector<std::string> scenes;  ///< registry scene names
  std::vector<MeshPair> meshes;     ///< TetGen file pairs
  std::vector<std::string> methods; ///< method and peer keys; empty: every one
  int frames = 0;  ///< 0: an animation's own frames, or 24 deformed ones
  int runs = 1;
  int overlapTest = 0;
  std::vector<int> hashes = {0};
  std::vector<GridLayout> layouts = {GridLayout::kHashedBuckets};
  std::vector<unsigned> blockSizes = {128};
  bool selfCollisions = false;
  double quadraticLimit = 4e8;  ///< largest tetrahedron-pair count the all-pairs methods take on
  float offset = 0.5f;
  int threads = 0;      ///< our device's worker count; 0: the device's default (all cores)
  int peerThreads = 0;  ///< the peers' threads; 0: as many as our device's workers
  int busyProcesses = 0;  ///< spinning processes beside the benchmark (a busy machine)
  std::string out = "quorvel-bench-results";
  bool plot = true;
  bool listScenes = false;
  bool verbose = false;  ///< let the library print what it prints (grid sizing, histograms)
};

/// The options of argv, or nothing after printing what is wrong (or the
/// usage, for --help) to standard error.
std::optional<BenchOptions> parseOptions(int argc, char** argv);

/// The keys --methods accepts.
std::vector<std::string> knownMethodKeys();

}  // namespace vorx::bench
