/*
 * Builds the frames a benchmark scene plays. It loads both meshes, either from the demo's registry
 * or from two TetGen file pairs, then fills framesA and framesB with one world-space position
 * array per frame. Still meshes get a synthetic bend whose amount changes with the frame; animated
 * scenes read one frame file per mesh and frame. In both cases each frame's model positions go
 * through the same fixed placement. Tetrahedra and vertex counts are stored once, since only
 * positions change from frame to frame.
 */
#include "bench_scene.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "utils/model_matrix.hpp"
#include "utils/tetgen_loader.hpp"

namespace vorx::bench {

namespace {

using utils::TransformData;

constexpr int kDefaultDeformedFrames = 24;

// A count of zero or below asks for the default, so frames = 0 or frames = -3 both give 24 frames.
int deformedFrameCount(int frames) { return frames > 0 ? frames : kDefaultDeformedFrames; }

/// The largest side of the box around a mesh (1 for an empty one).
float extentOf(const Positions& positions) {
  // Returning 1 rather than 0 keeps the division by the extent in bent finite for empty meshes.
  if (positions.empty()) return 1.0f;
  Eigen::Vector3f lo = positions.front();
  Eigen::Vector3f hi = lo;
  for (const Eigen::Vector3f& v : positions) {
    lo = lo.cwiseMin(v);
    hi = hi.cwiseMax(v);
  }
  // This is the largest side, not the diagonal: a box from (0,0,0) to (2,1,3) gives 3. A flat or
  // non-finite box falls back to 1.
  const float extent = (hi - lo).maxCoeff();
  return extent > 0.0f && std::isfinite(extent) ? extent : 1.0f;
}

/// A smooth bend along y whose amount changes from frame to frame; every
/// vertex moves by at most 5% of the mesh's extent, so neighbours stay
/// neighbours and the grid built on the first frame keeps serving.
Positions bent(const Positions& model, float extent, int frame) {
  // sin(0) leaves frame 0 unbent. Frame 3, which B plays at A's frame 0, bends by about 0.034 of
  // the extent (0.05 × sin 2.4).
  const float amount = 0.05f * extent * std::sin(0.8f * static_cast<float>(frame));
  // The wave is scaled by the extent, so the bend has the same shape for any mesh size. y is left
  // as it is, and x and z are shifted by functions of y alone.
  const float wave = 4.0f / extent;
  Positions out;
  out.reserve(model.size());
  for (const Eigen::Vector3f& v : model) {
    out.emplace_back(v.x() + amount * std::sin(wave * v.y()), v.y(), v.z() + 0.5f * amount * std::cos(1.5f * wave * v.y()));
  }
  return out;
}

Positions world(const TransformData& transform, const Positions& model) {
  Positions out;
  // The bend is applied in model space before this placement, so the placement itself is the same
  // on every frame.
  utils::toWorld(utils::modelMatrix(transform), model, out);
  return out;
}

/// Frames of still meshes: both bent, B out of phase with A.
void deformedFrames(BenchScene& scene, const Positions& modelA, const TransformData& placeA, const Positions& modelB,
                    const TransformData& placeB, int frames) {
  const float extentA = extentOf(modelA);
  const float extentB = extentOf(modelB);
  for (int frame = 0; frame < frames; ++frame) {
    scene.framesA.push_back(world(placeA, bent(modelA, extentA, frame)));
    scene.framesB.push_back(world(placeB, bent(modelB, extentB, frame + 3)));
  }
}

/// Frames of an animation: each frame file replaces the model positions (a
/// missing file leaves the previous ones, as in the demo).
void animationFrames(BenchScene& scene, Positions modelA, const TransformData& placeA, Positions modelB,
                     const TransformData& placeB, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    // modelA and modelB are this function's own copies, so each frame starts from the positions
    // last read and the caller's are untouched.
    utils::loadTetGenFrame(utils::animationFramePath(scene.animationFolder, 'A', frame), modelA);
    utils::loadTetGenFrame(utils::animationFramePath(scene.animationFolder, 'B', frame), modelB);
    scene.framesA.push_back(world(placeA, modelA));
    scene.framesB.push_back(world(placeB, modelB));
  }
}

bool hasMeshes(const std::string& name, const Tetrahedra& tetsA, const Tetrahedra& tetsB) {
  if (!tetsA.empty() && !tetsB.empty()) return true;
  std::cerr << "quorvel-bench: scene \"" << name
            << "\" has an empty mesh; are the assets generated (scripts/make_assets.sh)?\n";
  return false;
}

}  // namespace

std::vector<std::string> registrySceneNames() {
  std::vector<std::string> names;
  for (const demo::SceneEntry& entry : demo::sceneRegistry()) names.push_back(entry.name);
  return names;
}

std::optional<BenchScene> registryScene(const std::string& name, int frames) {
  const auto& registry = demo::sceneRegistry();
  const auto entry = std::find_if(registry.begin(), registry.end(), [&](const auto& e) { return e.name == name; });
  if (entry == registry.end()) {
    std::cerr << "quorvel-bench: no scene named \"" << name << "\"; the scenes are:\n";
    for (const std::string& known : registrySceneNames()) std::cerr << "  " << known << '\n';
    return std::nullopt;
  }
  // The loader yields both meshes' model positions, tetrahedra and placements. The positions are
  // moved into the animation path below or only read by deformedFrames.
  auto [positionsA, tetsA, placeA, positionsB, tetsB, placeB] = entry->loader();
  if (!hasMeshes(name, tetsA, tetsB)) return std::nullopt;
  BenchScene scene;
  scene.name = entry->name;
  // The vertex counts are taken here, before the positions are moved away.
  scene.numVerticesA = positionsA.size();
  scene.numVerticesB = positionsB.size();
  scene.tetsA = std::move(tetsA);
  scene.tetsB = std::move(tetsB);
  if (entry->animated) {
    scene.animationFolder = entry->animationFolder;
    // A request is capped at the scene's frame count: frames = 100 on a 40-frame scene plays 40.
    // The std::max below still plays one frame when the registry gives none.
    const int count = frames > 0 ? std::min(frames, entry->frameCount) : entry->frameCount;
    animationFrames(scene, std::move(positionsA), placeA, std::move(positionsB), placeB, std::max(count, 1));
  } else {
    deformedFrames(scene, positionsA, placeA, positionsB, placeB, deformedFrameCount(frames));
  }
  return scene;
}

std::optional<BenchScene> meshPairScene(const std::string& baseA, const std::string& baseB, float offset, int frames) {
  BenchScene scene;
  scene.name = baseA == baseB ? baseA : baseA + " + " + baseB;
  Positions modelA, modelB;
  // The loads short-circuit, so B is not read when A fails, and hasMeshes runs only after both
  // loads succeed. A failed load returns nothing with no message of its own here.
  if (!utils::loadTetGenMesh(baseA + ".node", baseA + ".ele", modelA, scene.tetsA, false) ||
      !utils::loadTetGenMesh(baseB + ".node", baseB + ".ele", modelB, scene.tetsB, false) ||
      !hasMeshes(scene.name, scene.tetsA, scene.tetsB)) {
    return std::nullopt;
  }
  scene.numVerticesA = modelA.size();
  scene.numVerticesB = modelB.size();
  constexpr float kHalfPi = 1.5707964f;
  // By brace order: a translation along x, unit scale, and a rotation about y only.
  const TransformData placeA{{-offset, 0, 0}, Eigen::Vector3f::Ones(), {0, kHalfPi, 0}};
  const TransformData placeB{{offset, 0, 0}, Eigen::Vector3f::Ones(), {0, 2 * kHalfPi, 0}};
  deformedFrames(scene, modelA, placeA, modelB, placeB, deformedFrameCount(frames));
  return scene;
}

}  // namespace vorx::bench
