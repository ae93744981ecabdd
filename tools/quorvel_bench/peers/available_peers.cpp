// Which peers this build has: CMake defines QUORVEL_BENCH_WITH_<PEER> for
// each peer whose package it found.

#include "peers/box_peer.hpp"
#include "peers/peer_factories.hpp"

namespace vorx::bench {

std::vector<std::unique_ptr<BoxPeer>> availablePeers([[maybe_unused]] int threads) {
  std::vector<std::unique_ptr<BoxPeer>> peers;
#ifdef QUORVEL_BENCH_WITH_CGAL
  peers.push_back(makeCgalPeer(threads));
#endif
#ifdef QUORVEL_BENCH_WITH_EMBREE
  peers.push_back(makeEmbreePeer(threads));
  peers.push_back(makeEmbreeRefitPeer(threads));
#endif
  return peers;
}

std::vector<std::string> knownPeerKeys() {
  return {"cgal-box-intersection", "embree-collide", "embree-collide-refit"};
}

}  // namespace vorx::bench
