// Embree 3's rtcCollide: one BVH per mesh over user geometry made of the
// tetrahedra's boxes, rebuilt every frame at low build quality (the meshes
// deform), and traversed against each other.

#include <embree3/rtcore.h>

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

class EmbreePeer final : public BoxPeer {
 public:
  explicit EmbreePeer(int threads) {
    const std::string config = "threads=" + std::to_string(threads);
    m_device = rtcNewDevice(config.c_str());
    if (m_device == nullptr) throw std::runtime_error("Embree: no device");
  }
  ~EmbreePeer() override { rtcReleaseDevice(m_device); }
  EmbreePeer(const EmbreePeer&) = delete;
  EmbreePeer& operator=(const EmbreePeer&) = delete;

  std::string key() const override { return "embree-collide"; }

  void overlappingBoxes(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                        CandidatePairs& pairs) override {
    pairs.clear();
    RTCScene sceneA = sceneOf(boxesA);
    RTCScene sceneB = sceneOf(boxesB);
    CollisionSink sink{&pairs, {}};
    rtcCollide(sceneA, sceneB, collectCollisions, &sink);
    rtcReleaseScene(sceneA);
    rtcReleaseScene(sceneB);
  }

 private:
  RTCScene sceneOf(const std::vector<TetBox>& boxes) {
    RTCScene scene = rtcNewScene(m_device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_LOW);
    RTCGeometry geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_LOW);
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(boxes.size()));
    rtcSetGeometryUserData(geometry, const_cast<TetBox*>(boxes.data()));
    rtcSetGeometryBoundsFunction(geometry, boundsOfTetrahedron, nullptr);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
  }

  RTCDevice m_device = nullptr;
};

}  // namespace

std::unique_ptr<BoxPeer> makeEmbreePeer(int threads) { return std::make_unique<EmbreePeer>(threads); }

}  // namespace vorx::bench
