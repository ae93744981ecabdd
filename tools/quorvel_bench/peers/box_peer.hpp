#pragma once
// A peer: a library a user might take instead of ours for the broad phase,
// finding the pairs of tetrahedra whose boxes overlap. Each is followed by
// our narrow phase (peer_pipeline.hpp) so that peers and our methods are
// compared on the same frames, with the same pair test.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorx::bench {

/// The axis-aligned box around one tetrahedron.
struct TetBox {
  float lo[3];
  float hi[3];
};

using CandidatePairs = std::vector<std::pair<unsigned, unsigned>>;  ///< (tetrahedron of A, of B)

class BoxPeer {
 public:
  virtual ~BoxPeer() = default;
  /// Names the peer in reports and benchmark files, e.g. "cgal-box-intersection".
  virtual std::string key() const = 0;
  /// Replaces `pairs` with every (a, b) whose closed boxes overlap, each once.
  virtual void overlappingBoxes(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                                CandidatePairs& pairs) = 0;
};

/// The peers this build has (those whose packages were present), each on
/// `threads` threads where the peer can use more than one.
std::vector<std::unique_ptr<BoxPeer>> availablePeers(int threads);

/// Keys of every peer this program knows, built or not.
std::vector<std::string> knownPeerKeys();

}  // namespace vorx::bench
