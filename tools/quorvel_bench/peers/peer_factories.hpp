#pragma once
// Constructors of the peers, each defined only in builds that have the peer.

#include <memory>

#include "peers/box_peer.hpp"

namespace vorx::bench {

std::unique_ptr<BoxPeer> makeCgalPeer(int threads);
std::unique_ptr<BoxPeer> makeEmbreePeer(int threads);
std::unique_ptr<BoxPeer> makeEmbreeRefitPeer(int threads);

}  // namespace vorx::bench
