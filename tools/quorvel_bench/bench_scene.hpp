#pragma once
// The frames a benchmark plays: both meshes of a scene in world space, frame
// after frame, from a scene of the demo's registry (its placements, and its
// animation where it has one) or from a pair of TetGen files.

#include <optional>
#include <string>
#include <vector>

#include "scenes/scene_registry.hpp"

namespace vorx::bench {

using demo::Positions;
using demo::Tetrahedra;

struct BenchScene {
  std::string name;
  std::string animationFolder;  ///< empty unless the frames come from an animation
  Tetrahedra tetsA;
  Tetrahedra tetsB;
  std::size_t numVerticesA = 0;
  std::size_t numVerticesB = 0;
  std::vector<Positions> framesA;  ///< world positions of A per frame
  std::vector<Positions> framesB;
};

/// A scene of the registry by name. An animated scene plays its first
/// `frames` frames (all with 0); a still one is deformed smoothly for
/// `frames` frames (24 with 0). Nothing, with a message, for an unknown name or a scene
/// whose meshes could not be read.
std::optional<BenchScene> registryScene(const std::string& name, int frames);

/// Meshes from TetGen files "<base>.node" and "<base>.ele", A and B, placed as
/// the demo places its two armadillos (A at x = -offset turned a quarter
/// about y, B at x = +offset turned half about y), deformed for `frames` frames (24 with 0).
std::optional<BenchScene> meshPairScene(const std::string& baseA, const std::string& baseB, float offset, int frames);

/// Names of the registry's scenes, for messages.
std::vector<std::string> registrySceneNames();

}  // namespace vorx::bench
