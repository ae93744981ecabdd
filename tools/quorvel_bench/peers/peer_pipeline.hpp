#pragma once
// One frame of a peer, set up as a competent user would set it up: the
// tetrahedra's boxes in parallel, the peer's broad phase on as many threads,
// and the narrow phase our grid runs (the SAT inlined on vertices packed in
// canonical order once per frame) in parallel over the candidate pairs. Each
// phase is timed on the host.
//
// Where the question is per tetrahedron (a partner or none), a peer at its
// best does what our grid's walk does: it tests each pair inside its search
// and skips a pair whose two tetrahedra are both known to collide already.
// That is the pipeline's skipping form; the listing form tests every pair.

#include <atomic>
#include <memory>
#include <vector>

#include "bench_scene.hpp"
#include "peers/box_peer.hpp"
#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::bench {

struct PeerFrame {
  float boxTime = 0.0f;     ///< ms, the boxes and the packed vertices
  float broadTime = 0.0f;   ///< ms
  float narrowTime = 0.0f;  ///< ms
  float hostTime = 0.0f;    ///< ms, all three
  int candidates = 0;       ///< box pairs the peer reported
  int collidingPairs = 0;   ///< -1 where pairs were skipped, so not all were counted
  std::vector<int> answersA;  ///< per tetrahedron of A: a partner in B or -1
  std::vector<int> answersB;
};

/// A tetrahedron's vertices in canonical order, as the grid packs them.
using PackedVertices = narrow_phase::TetVertices;

/// The axis-aligned boxes of the tetrahedra (replacing `boxes`), on `threads` threads.
void tetrahedronBoxes(const Positions& positions, const Tetrahedra& tets, std::vector<TetBox>& boxes,
                      int threads = 1);

/// A peer's frames, with buffers kept from frame to frame.
class PeerPipeline {
 public:
  /// `threads` threads share the boxes and the narrow phase (the peer was
  /// made for as many). With `skipKnownPairs`, the pairs are tested inside
  /// the peer's search, and a pair whose two tetrahedra already collide is
  /// not tested.
  PeerPipeline(BoxPeer& peer, int threads, bool skipKnownPairs = false)
      : m_peer(peer), m_threads(threads), m_skipKnownPairs(skipKnownPairs) {}

  void run(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB, const Tetrahedra& tetsB,
           PeerFrame& frame);

 private:
  void packFrame(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB, const Tetrahedra& tetsB);
  void narrowPhase(std::size_t countA, std::size_t countB, PeerFrame& frame);
  /// The broad and the narrow phase at once, skipping known pairs.
  void searchAndTest(std::size_t countA, std::size_t countB, PeerFrame& frame);

  BoxPeer& m_peer;
  int m_threads;
  std::vector<TetBox> m_boxesA;
  std::vector<TetBox> m_boxesB;
  std::vector<PackedVertices> m_packedA;
  std::vector<PackedVertices> m_packedB;
  CandidatePairs m_candidates;
  std::vector<char> m_colliding;
  bool m_skipKnownPairs;
  std::unique_ptr<std::atomic<int>[]> m_partnersA;  // the skip's marks: a partner, or -1
  std::unique_ptr<std::atomic<int>[]> m_partnersB;
  std::size_t m_partnerCapacityA = 0;
  std::size_t m_partnerCapacityB = 0;
};

}  // namespace vorx::bench
