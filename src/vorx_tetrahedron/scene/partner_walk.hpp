#pragma once
// The per-tetrahedron question on a scene: for each tetrahedron, one
// tetrahedron it collides with, or none. It is what the two-mesh facade asks
// of its sorted cell table. Answering it, the walk skips every pair whose two
// tetrahedra both have a partner already, which listing every pair cannot.

#include <vector>

#include "vorx_tetrahedron/scene.hpp"

namespace vorx::scene {

struct PartnerWalk {
  /// Replaces `partners` with one entry per tetrahedron of the scene, in
  /// global order (bodies by ascending id, each body's tetrahedra in order):
  /// the global index of a tetrahedron it collides with under `options`
  /// (whose detail is not read), or -1. Throws as Scene::detect does, before
  /// anything changes. The scene's stats() describe the walk; its last
  /// detect's results are dropped.
  static void run(Scene& scene, const DetectOptions& options, std::vector<int>& partners);
};

}  // namespace vorx::scene
