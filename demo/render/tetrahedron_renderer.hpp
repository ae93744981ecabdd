#pragma once
// Draws a scene's meshes: the programs, the uniform blocks, and the pass.

#include <GL/glew.h>

#include <Eigen/Core>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "camera/camera.hpp"
#include "render/render_mesh.hpp"
#include "render/render_scene.hpp"
#include "render/shader_program.hpp"

namespace vorx::rendering {

class Window;

class TetrahedronRenderer {
 public:
  static constexpr const char* kFilled = "TetrahedronFilled";
  static constexpr const char* kWireframe = "TetrahedronWireframe";

  /// Builds both programs from assets/shader/ and the three uniform blocks.
  void init();
  const ShaderProgram* program(const std::string& name) const;
  void setPolygonMode(GLenum mode);
  void draw(Window& window, const RenderScene& scene, Camera& camera) const;

 private:
  std::unordered_map<std::string, std::unique_ptr<ShaderProgram>> m_programs;
  GLenum m_polygonMode = GL_FILL;
};

}  // namespace vorx::rendering
