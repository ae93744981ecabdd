#pragma once
// Playing a scene's frames through one method, ours or a peer's: the
// recording of every query, the cost of the first query (which builds the
// grid), and a signature of each frame's answers for the agreement check.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench_scene.hpp"
#include "benchmark/benchmark_file.hpp"
#include "benchmark/benchmark_layout.hpp"
#include "benchmark/benchmark_recording.hpp"
#include "peers/box_peer.hpp"

namespace vorx::bench {

/// What a frame's answers amount to: two methods agree on a frame when their
/// signatures are equal (pair counts only where both report one).
struct FrameSignature {
  int collidingA = 0;
  int collidingB = 0;
  long pairs = -1;          ///< colliding pairs, -1 where the method does not count them
  long selfPairsA = -1;     ///< colliding pairs within A, -1 where not counted
  long selfPairsB = -1;
  std::uint64_t digest = 0; ///< of the indices of the colliding tetrahedra of A and of B
  bool operator==(const FrameSignature& other) const;
};

FrameSignature signatureOf(const std::vector<int>& answersA, const std::vector<int>& answersB, long pairs);

struct MethodRun {
  std::string label;                 ///< e.g. "vorx-thrust (djb2, 128)"
  bool isPeer = false;
  demo::BenchmarkHeader header;      ///< also names its file
  std::vector<demo::Column> columns;
  demo::BenchmarkRecording recording;
  float firstQuery = 0.0f;           ///< ms, the query before the recorded ones (builds the grid)
  std::vector<FrameSignature> signatures;  ///< per frame, from the first pass
  /// What the run got wrong on its own: a pass whose answers differ from
  /// the first pass's, or a reported partner that the CPU reference finds
  /// apart (the first few, and how many in all).
  std::vector<std::string> faults;
  int faultCount = 0;
};

/// One of our methods as the facade runs it.
struct LibraryMethod {
  demo::BenchmarkSettings settings;
  GridLayout layout = GridLayout::kHashedBuckets;  ///< the grid methods' table
};

/// Reports progress: called after every query with (done, total).
using Progress = std::function<void(int, int)>;

/// Plays the frames `runs` times through one of our methods; the first
/// query, on frame 0, is timed apart and not recorded. Without
/// `libraryOutput`, what the library prints on standard output is dropped.
/// Records a fault of the run (its text only for the first few).
void addFault(MethodRun& run, const std::string& text);

MethodRun runLibraryMethod(const BenchScene& scene, const LibraryMethod& method, int runs, bool libraryOutput,
                           const Progress& progress);

/// The same for vorx::Scene with the two meshes as its two bodies ("scene-pairs"):
/// every colliding pair listed, with `overlapTest`; with self-collisions,
/// every pair within a body as well (counted apart).
MethodRun runSceneMethod(const BenchScene& scene, int overlapTest, bool selfCollisions, int runs,
                         const Progress& progress);

/// The same for a peer, with its boxes, broad phase and our SAT; with
/// `skipKnownPairs`, its skipping form (peer_pipeline.hpp), keyed
/// peer.key() + kSkipSuffix.
MethodRun runPeerMethod(const BenchScene& scene, BoxPeer& peer, int runs, int threads, bool skipKnownPairs,
                        const Progress& progress);

/// The colliding pairs within one mesh by the CPU reference's test
/// `overlapTest` (the SAT family), on every pair whose boxes overlap, on
/// `threads` threads.
long referenceSelfPairs(const Positions& world, const Tetrahedra& tets, int overlapTest, int threads);

}  // namespace vorx::bench
