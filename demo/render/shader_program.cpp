/*
 * Builds a GLSL program: createShader compiles stages from files into m_shaders, and link attaches
 * those that compiled, deletes them all and records each active uniform's location by name. A
 * failed compile leaves a 0 slot and a failed link leaves the program id 0; neither throws.
 */
#include "render/shader_program.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace vorx::rendering {

namespace {

std::string infoLog(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating null; a size of at least 1 gives the log a valid
  // buffer even when it is empty.
  std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
  return log;
}

}  // namespace

void ShaderProgram::createShader(const std::string& path, GLenum type) {
  const GLuint shader = glCreateShader(type);
  if (shader == 0) {
    std::cout << "Vertex shader failed to be created!" << std::endl;
    return;
  }
  m_shaders.push_back(shader);
  std::ifstream file(path);
  if (!file) {
    std::perror(path.c_str());
    std::cout << "Failed to open " << path << std::endl;
    return;
  }
  std::string source;
  for (std::string line; std::getline(file, line);) source += line + '\n';
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_FALSE) {
    const std::string log = infoLog(shader, false);
    glDeleteShader(shader);
    // Zeroing the slot makes link skip this stage instead of attaching or deleting a freed name.
    m_shaders.back() = 0;
    std::printf("%s\n", log.c_str());
    std::cout << "Shader " << path << " failed to compile" << std::endl;
  }
}

void ShaderProgram::link() {
  m_program = glCreateProgram();
  for (GLuint shader : m_shaders) {
    if (shader != 0) glAttachShader(m_program, shader);
  }
  glLinkProgram(m_program);
  GLint linked = GL_FALSE;
  glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
  if (linked == GL_FALSE) {
    const std::string log = infoLog(m_program, true);
    glDeleteProgram(m_program);
    m_program = 0;
    std::printf("%s\n", log.c_str());
    std::cout << "Shaders failed to link!" << std::endl;
  }
  // The program keeps its linked code, so the stages can go; clearing the list means a later link
  // starts with no stages.
  for (GLuint shader : m_shaders) {
    if (shader == 0) continue;
    if (m_program != 0) glDetachShader(m_program, shader);
    glDeleteShader(shader);
  }
  m_shaders.clear();
  readUniforms();
}

void ShaderProgram::readUniforms() {
  if (m_program == 0) return;
  GLint count = 0;
  GLint maxLength = 0;
  glGetProgramiv(m_program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(m_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
  std::string name(static_cast<std::size_t>(maxLength > 0 ? maxLength : 1), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(m_program, static_cast<GLuint>(i), maxLength, &length, &size, &type, name.data());
    // The written length excludes the null, so the key holds just the name.
    const std::string uniform(name.data(), static_cast<std::size_t>(length));
    m_uniforms[uniform] = glGetUniformLocation(m_program, uniform.c_str());
  }
}

}  // namespace vorx::rendering
