#pragma once
// One frame of a peer: the tetrahedra's boxes, the peer's broad phase, and
// our SAT on every candidate pair, each phase timed on the host.

#include <vector>

#include "bench_scene.hpp"
#include "peers/box_peer.hpp"

namespace vorx::bench {

struct PeerFrame {
  float boxTime = 0.0f;     ///< ms
  float broadTime = 0.0f;   ///< ms
  float narrowTime = 0.0f;  ///< ms
  float hostTime = 0.0f;    ///< ms, all three
  int candidates = 0;       ///< box pairs the peer reported
  int collidingPairs = 0;
  std::vector<int> answersA;  ///< per tetrahedron of A: a partner in B or -1
  std::vector<int> answersB;
};

/// The axis-aligned boxes of the tetrahedra (replacing `boxes`).
void tetrahedronBoxes(const Positions& positions, const Tetrahedra& tets, std::vector<TetBox>& boxes);

/// A peer's frames, with buffers kept from frame to frame.
class PeerPipeline {
 public:
  /// `narrowThreads` threads share the narrow phase.
  PeerPipeline(BoxPeer& peer, int narrowThreads) : m_peer(peer), m_narrowThreads(narrowThreads) {}

  void run(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB, const Tetrahedra& tetsB,
           PeerFrame& frame);

 private:
  void narrowPhase(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB,
                   const Tetrahedra& tetsB, PeerFrame& frame);

  BoxPeer& m_peer;
  int m_narrowThreads;
  std::vector<TetBox> m_boxesA;
  std::vector<TetBox> m_boxesB;
  CandidatePairs m_candidates;
  std::vector<char> m_colliding;
};

}  // namespace vorx::bench
