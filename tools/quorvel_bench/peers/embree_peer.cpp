// Embree 3's rtcCollide: one BVH per mesh over user geometry made of the
// tetrahedra's boxes, traversed against each other. The scenes live across
// frames; each frame updates them, either by a rebuild at low build quality
// or by a refit of the first frame's tree (two peers, so that the report
// shows which is faster on the meshes at hand).

#include <embree3/rtcore.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "peers/box_peer.hpp"
#include "peers/peer_factories.hpp"

namespace vorx::bench {

namespace {

void boundsOfTetrahedron(const RTCBoundsFunctionArguments* args) {
  const auto* boxes = static_cast<const TetBox*>(args->geometryUserPtr);
  const TetBox& box = boxes[args->primID];
  *args->bounds_o = RTCBounds{box.lo[0], box.lo[1], box.lo[2], 0.0f, box.hi[0], box.hi[1], box.hi[2], 0.0f};
}

struct CollisionSink {
  CandidatePairs* pairs;
  std::mutex lock;  // Embree may report from several threads
};

void collectCollisions(void* userPtr, RTCCollision* collisions, unsigned count) {
  auto* sink = static_cast<CollisionSink*>(userPtr);
  std::lock_guard<std::mutex> guard(sink->lock);
  for (unsigned i = 0; i < count; ++i) sink->pairs->emplace_back(collisions[i].primID0, collisions[i].primID1);
}

/// Hands each of Embree's batches on as it comes, from the thread that found it.
void visitCollisions(void* userPtr, RTCCollision* collisions, unsigned count) {
  const auto& visit = *static_cast<const OverlapVisitor*>(userPtr);
  constexpr unsigned kChunk = 256;
  CandidatePair pairs[kChunk];
  for (unsigned first = 0; first < count; first += kChunk) {
    const unsigned chunk = std::min(kChunk, count - first);
    for (unsigned k = 0; k < chunk; ++k) pairs[k] = {collisions[first + k].primID0, collisions[first + k].primID1};
    visit(pairs, chunk);
  }
}

/// A scene of one user geometry over a mesh's boxes, kept from frame to frame.
class BoxScene {
 public:
  BoxScene(RTCDevice device, RTCBuildQuality quality) : m_quality(quality) {
    m_scene = rtcNewScene(device);
    rtcSetSceneFlags(m_scene, RTC_SCENE_FLAG_DYNAMIC);
    rtcSetSceneBuildQuality(m_scene, quality == RTC_BUILD_QUALITY_REFIT ? RTC_BUILD_QUALITY_LOW : quality);
    m_geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryBuildQuality(m_geometry, quality);
    rtcSetGeometryBoundsFunction(m_geometry, boundsOfTetrahedron, nullptr);
    rtcAttachGeometry(m_scene, m_geometry);
  }
  ~BoxScene() {
    rtcReleaseGeometry(m_geometry);
    rtcReleaseScene(m_scene);
  }
  BoxScene(const BoxScene&) = delete;
  BoxScene& operator=(const BoxScene&) = delete;

  /// The scene over this frame's boxes.
  RTCScene update(const std::vector<TetBox>& boxes) {
    if (boxes.size() != m_count) {
      rtcSetGeometryUserPrimitiveCount(m_geometry, static_cast<unsigned>(boxes.size()));
      m_count = boxes.size();
    }
    rtcSetGeometryUserData(m_geometry, const_cast<TetBox*>(boxes.data()));
    rtcCommitGeometry(m_geometry);
    rtcCommitScene(m_scene);
    return m_scene;
  }

 private:
  RTCBuildQuality m_quality;
  RTCScene m_scene = nullptr;
  RTCGeometry m_geometry = nullptr;
  std::size_t m_count = ~std::size_t{0};
};

class EmbreePeer final : public BoxPeer {
 public:
  EmbreePeer(int threads, RTCBuildQuality quality, std::string key) : m_key(std::move(key)) {
    const std::string config = "threads=" + std::to_string(threads);
    m_device = rtcNewDevice(config.c_str());
    if (m_device == nullptr) throw std::runtime_error("Embree: no device");
    m_sceneA = std::make_unique<BoxScene>(m_device, quality);
    m_sceneB = std::make_unique<BoxScene>(m_device, quality);
  }
  ~EmbreePeer() override {
    m_sceneA.reset();
    m_sceneB.reset();
    rtcReleaseDevice(m_device);
  }
  EmbreePeer(const EmbreePeer&) = delete;
  EmbreePeer& operator=(const EmbreePeer&) = delete;

  std::string key() const override { return m_key; }

  void overlappingBoxes(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                        CandidatePairs& pairs) override {
    pairs.clear();
    CollisionSink sink{&pairs, {}};
    rtcCollide(m_sceneA->update(boxesA), m_sceneB->update(boxesB), collectCollisions, &sink);
  }

  void visitOverlaps(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                     const OverlapVisitor& visit) override {
    rtcCollide(m_sceneA->update(boxesA), m_sceneB->update(boxesB), visitCollisions,
               const_cast<OverlapVisitor*>(&visit));
  }

 private:
  std::string m_key;
  RTCDevice m_device = nullptr;
  std::unique_ptr<BoxScene> m_sceneA;
  std::unique_ptr<BoxScene> m_sceneB;
};

}  // namespace

std::unique_ptr<BoxPeer> makeEmbreePeer(int threads) {
  return std::make_unique<EmbreePeer>(threads, RTC_BUILD_QUALITY_LOW, "embree-collide");
}

std::unique_ptr<BoxPeer> makeEmbreeRefitPeer(int threads) {
  return std::make_unique<EmbreePeer>(threads, RTC_BUILD_QUALITY_REFIT, "embree-collide-refit");
}

}  // namespace vorx::bench
