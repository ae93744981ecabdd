#pragma once
// A scene of the demo: its simulation, its two meshes on the GPU, its camera
// and renderer, and its part of the panel.

#include "app/ilogic.hpp"
#include "camera/camera.hpp"
#include "logic/scene_simulation.hpp"
#include "render/render_mesh.hpp"
#include "render/tetrahedron_renderer.hpp"

namespace vorx::demo {

class DemoTetrahedronLogic final : public rendering::ILogic {
 public:
  explicit DemoTetrahedronLogic(const SceneEntry& entry);

  bool init() override;
  void processInput(rendering::Window& window) override;
  void update(float dt) override;
  void render(rendering::Window& window) override;
  void shutdown() override {}

  SceneSimulation simulation;
  rendering::Camera camera;
  rendering::TetrahedronRenderer renderer;
  rendering::RenderMesh meshA;
  rendering::RenderMesh meshB;
  rendering::RenderScene scene;
  GLenum polygonMode = GL_FILL;

 private:
  void setBaseProgram(const char* name);
};

}  // namespace vorx::demo
