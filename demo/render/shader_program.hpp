#pragma once
// A GLSL program built from files, with its uniform locations.

#include <GL/glew.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace vorx::rendering {

class ShaderProgram {
 public:
  /// Compiles one stage from a file and keeps it for linking. Failures are
  /// printed, not thrown: a program without the stage draws nothing useful.
  void createShader(const std::string& path, GLenum type);
  /// Links the kept stages, then deletes them and reads the uniform locations.
  void link();

  GLuint id() const { return m_program; }
  const std::unordered_map<std::string, GLint>& uniforms() const { return m_uniforms; }

 private:
  void readUniforms();

  std::unordered_map<std::string, GLint> m_uniforms;
  GLuint m_program = 0;
  std::vector<GLuint> m_shaders;
};

}  // namespace vorx::rendering
