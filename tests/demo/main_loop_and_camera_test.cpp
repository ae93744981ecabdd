// The main loop's fixed steps and frame cap, and the orbit camera's
// mathematics: bounds that keep the view matrix finite.

#include <gtest/gtest.h>

#include <cmath>

#include "app/fixed_step.hpp"
#include "camera/camera.hpp"
#include "render/mesh_geometry.hpp"
#include "render/render_scene.hpp"

namespace vorx::testing {
namespace {

using namespace std::chrono_literals;
using rendering::Camera;
using rendering::FixedStepClock;

// Checks the main loop's timing, the orbit camera, and the mesh-geometry and render-scene helpers
// the demo draws with. FixedStepClock takes each frame's elapsed time through stepsFor. It pays
// out whole steps up to its cap and keeps the remainder as lag for the next call. The camera tests
// build one demo camera and feed it button presses and pointer positions or a pending pitch. They
// then call update() and check view and projection for finiteness and bounds.
TEST(FixedStep, StepAndFrameLengthsAreWholeMilliseconds) {
  // 1000 / 30 = 33.3 ms here and 1000 / 75 = 13.3 ms below; both come out as whole milliseconds,
  // 33 and 13.
  EXPECT_EQ(rendering::stepLength(30), 33ms);
  EXPECT_EQ(rendering::frameLength(75), 13ms);
}

TEST(FixedStep, ASlowFramePaysOutItsStepsAndCarriesTheRest) {
  FixedStepClock clock(33ms, 3);
  // 100 ms holds three 33 ms steps (99 ms), leaving 1 ms of lag.
  EXPECT_EQ(clock.stepsFor(100ms), 3);
  EXPECT_EQ(clock.lag(), 1ms);
  // 1 + 20 = 21 ms is short of a step, so nothing is paid and the lag grows to 21 ms; the next 12
  // ms make exactly 33.
  EXPECT_EQ(clock.stepsFor(20ms), 0);
  EXPECT_EQ(clock.stepsFor(12ms), 1);
  EXPECT_EQ(clock.lag(), 0ms);
}

TEST(FixedStep, UpdatesSlowerThanTheStepNeverQueueWithoutEnd) {
  // Every frame takes a second (a large scene's query): without a cap the
  // lag would grow by a second per frame and no frame would be drawn again.
  FixedStepClock clock(33ms, 3);
  for (int frame = 0; frame < 100; ++frame) {
    // A second would hold 30 steps, but only the cap of three is paid and the lag stays below one
    // step, so the surplus is dropped rather than carried.
    EXPECT_EQ(clock.stepsFor(1s), 3);
    EXPECT_LT(clock.lag(), 33ms);
  }
  EXPECT_EQ(clock.stepsFor(-5ms), 0) << "a clock that goes back adds nothing";
}

Camera demoCamera() {
  Camera camera;
  camera.mode = 2;
  camera.setPosition({5, 3, 6});
  camera.setTarget({0, 1.3f, 0});
  camera.fieldOfView = 60.0;
  camera.setViewport(0, 0, 1920, 1080);
  return camera;
}

bool finite(const Eigen::Matrix4f& m) { return m.allFinite(); }

TEST(Camera, ProjectionAndViewMatchTheirDefinitions) {
  Camera camera = demoCamera();
  camera.update();
  // f is the cotangent of half the field of view, 1 / tan(30°) ≈ 1.732; divided by the aspect 1920
  // / 1080 ≈ 1.778 it gives ≈ 0.974 for the x scale.
  const double f = 1.0 / std::tan(60.0 * M_PI / 180.0 / 2.0);
  EXPECT_FLOAT_EQ(camera.projection(0, 0), static_cast<float>(f / (1920.0 / 1080.0)));
  EXPECT_FLOAT_EQ(camera.projection(1, 1), static_cast<float>(f));
  EXPECT_FLOAT_EQ(camera.projection(3, 2), -1.0f);
  // The eye maps to the origin, the target onto the negative z axis.
  const Eigen::Vector4f eye = camera.view * Eigen::Vector4f(5, 3, 6, 1);
  EXPECT_LT(eye.head<3>().norm(), 1e-5f);
  const Eigen::Vector4f target = camera.view * Eigen::Vector4f(0, 1.3f, 0, 1);
  EXPECT_NEAR(target.x(), 0.0f, 1e-5f);
  EXPECT_NEAR(target.y(), 0.0f, 1e-5f);
  EXPECT_LT(target.z(), 0.0f);
}

TEST(Camera, DragsTurnAndZoom) {
  Camera camera = demoCamera();
  camera.mouseMove(1000, 0);
  camera.mouseButton(0, 1, 0, 0);
  camera.mouseMove(0, 0);  // 1000 pixels to the left
  // 1000 pixels give a heading of 1.0, so 0.001 per pixel.
  EXPECT_NEAR(camera.pendingHeading, 1.0f, 1e-6f);
  camera.mouseButton(0, 0, 0, 0);
  camera.mouseButton(1, 1, 0, 0);
  // With the right button held, 20 pixels to the left raise zoom by 0.1, that is 0.005 per pixel.
  camera.mouseMove(-20, 0);
  EXPECT_NEAR(camera.zoom, 1.1f, 1e-6f) << "dragging left with the right button moves the eye away";
  camera.mouseMove(0, 0);
  EXPECT_NEAR(camera.zoom, 1.0f, 1e-6f);
  camera.mouseButton(7, 1, 0, 0);  // other buttons are ignored
  EXPECT_FALSE(camera.leftHeld);
}

TEST(Camera, ZoomStaysPositiveAndBounded) {
  Camera camera = demoCamera();
  camera.mouseButton(1, 1, 0, 0);
  // At 0.005 per pixel, 100000 pixels to the right would lower zoom by 500; it stops at kMinZoom
  // instead, and ten million pixels left stop at kMaxZoom.
  camera.mouseMove(100000, 0);  // a long drag to the right: would reach zero and beyond
  EXPECT_EQ(camera.zoom, Camera::kMinZoom);
  camera.update();
  EXPECT_TRUE(finite(camera.view));
  camera.mouseMove(-10000000, 0);
  EXPECT_EQ(camera.zoom, Camera::kMaxZoom);
}

TEST(Camera, PitchNeverTurnsTheViewOntoUp) {
  Camera camera = demoCamera();
  camera.setTarget({0, 0, 0});
  for (int frame = 0; frame < 200; ++frame) {
    camera.pendingPitch = 5.0f;  // a wild drag every frame
    camera.update();
    ASSERT_TRUE(finite(camera.view)) << frame;
    const float polar = std::acos(camera.position.normalized().dot(Eigen::Vector3f::UnitY()));
    ASSERT_GE(polar, Camera::kMinPolarAngle - 1e-4f) << frame;
    ASSERT_LE(polar, static_cast<float>(M_PI) - Camera::kMinPolarAngle + 1e-4f) << frame;
  }
}

TEST(Camera, LookAtAlongUpOrOntoItselfStaysFinite) {
  // Eye straight above the target: the viewing direction is parallel to up, so their cross product
  // is zero; the next line puts the eye on the target itself.
  EXPECT_TRUE(finite(rendering::lookAt({0, 5, 0}, {0, 0, 0}, {0, 1, 0})));
  EXPECT_TRUE(finite(rendering::lookAt({1, 1, 1}, {1, 1, 1}, {0, 1, 0})));
  Camera camera = demoCamera();
  camera.setViewport(0, 0, 0, 0);  // a minimised window
  camera.update();
  EXPECT_TRUE(finite(camera.projection));
}

TEST(MeshGeometry, FourTrianglesPerTetrahedronAndVertexNormals) {
  const std::vector<Vector4u> tets = {Vector4u(0, 1, 2, 3)};
  // The tetrahedron (0, 1, 2, 3) yields faces (0, 1, 3), (1, 2, 3), (2, 0, 3) and (0, 2, 1), three
  // indices each, twelve in all.
  const std::vector<std::uint32_t> expected = {0, 1, 3, 1, 2, 3, 2, 0, 3, 0, 2, 1};
  EXPECT_EQ(rendering::tetrahedronTriangles(tets), expected);
  const std::vector<Eigen::Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
  const std::vector<float> normals = rendering::vertexNormals(positions, expected);
  ASSERT_EQ(normals.size(), 15u);
  for (int v = 0; v < 4; ++v) {
    EXPECT_NEAR(Eigen::Vector3f(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]).norm(), 1.0f, 1e-6f);
  }
  EXPECT_EQ(normals[12] + normals[13] + normals[14], 0.0f) << "a vertex of no triangle keeps (0, 0, 0)";
}

TEST(MeshGeometry, EveryAnswerButMinusOneIsHighlighted) {
  const std::vector<Vector4u> triangles = {Vector4u(0, 1, 2, 3), Vector4u(1, 2, 3, 4), Vector4u(2, 3, 4, 5)};
  std::vector<std::uint32_t> highlighted = {99};
  // Answers 0 and 7 count, -1 does not, so there are two hits; the 99 already in the list is
  // replaced, not kept.
  EXPECT_EQ(rendering::appendCollidingTriangles({0, -1, 7}, triangles, highlighted), 2);
  ASSERT_EQ(highlighted.size(), 24u);
  // The second block of twelve starts with vertex 2, the first vertex of the third entry, which
  // the answer 7 at position 2 selected.
  EXPECT_EQ(highlighted[12], 2u);
  EXPECT_EQ(rendering::appendCollidingTriangles({-1, -1, -1}, triangles, highlighted), 0);
  EXPECT_TRUE(highlighted.empty());
}

TEST(RenderScene, TheLightsPaddingIsSet) {
  const rendering::RenderScene scene;
  const float expected[12] = {1, 1, 1, 1, 0, -1, -1, 0, 0.5f, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(scene.light[i], expected[i]) << i;
}

}  // namespace
}  // namespace vorx::testing
