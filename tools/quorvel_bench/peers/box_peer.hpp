#pragma once
// A peer: a library a user might take instead of ours for the broad phase,
// finding the pairs of tetrahedra whose boxes overlap. Each is followed by
// our narrow phase (peer_pipeline.hpp) so that peers and our methods are
// compared on the same frames, with the same pair test.

#include <cstddef>
#include <functional>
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

using CandidatePair = std::pair<unsigned, unsigned>;  ///< (tetrahedron of A, of B)
using CandidatePairs = std::vector<CandidatePair>;

/// Takes a batch of overlapping box pairs while the peer is still searching.
/// A peer on several threads calls it from all of them at once.
using OverlapVisitor = std::function<void(const CandidatePair* pairs, std::size_t count)>;

class BoxPeer {
 public:
  virtual ~BoxPeer() = default;
  /// Names the peer in reports and benchmark files, e.g. "cgal-box-intersection".
  virtual std::string key() const = 0;
  /// Replaces `pairs` with every (a, b) whose closed boxes overlap, each once.
  virtual void overlappingBoxes(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                                CandidatePairs& pairs) = 0;
  /// Hands every (a, b) whose closed boxes overlap, each once, to `visit`
  /// in batches as the search finds them, so that a caller can test pairs
  /// (and skip those it no longer needs) inside the search.
  virtual void visitOverlaps(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                             const OverlapVisitor& visit) = 0;
};

/// The peers this build has (those whose packages were present), each on
/// `threads` threads where the peer can use more than one.
std::vector<std::unique_ptr<BoxPeer>> availablePeers(int threads);

/// Ends the key of a peer's skipping form (peer_pipeline.hpp), e.g.
/// "embree-collide-skip".
inline constexpr const char* kSkipSuffix = "-skip";

/// Keys of every peer this program knows, built or not.
std::vector<std::string> knownPeerKeys();

}  // namespace vorx::bench
