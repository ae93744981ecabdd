/*
 * One process-wide set of uniform buffers keyed by block name, each given the next binding point
 * in creation order; with TetrahedronRenderer::init that is 0 for DirectionalLight, 1 for Matrices
 * and 2 for Material.
 */
#include "render/uniform_block_registry.hpp"

namespace vorx::rendering {

UniformBlockRegistry& UniformBlockRegistry::instance() {
  static UniformBlockRegistry registry;
  return registry;
}

void UniformBlockRegistry::createBlock(const std::string& name, GLsizeiptr bytes) {
  // A second call for the same name keeps the first buffer and its size.
  if (m_blocks.count(name) != 0) return;
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  glBufferData(GL_UNIFORM_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, m_nextBinding, buffer);
  m_blocks[name] = Block{m_nextBinding++, buffer};
}

void UniformBlockRegistry::bindProgram(GLuint program, const std::string& name) const {
  const auto block = m_blocks.find(name);
  if (block == m_blocks.end() || program == 0) return;
  const GLuint index = glGetUniformBlockIndex(program, name.c_str());
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, block->second.binding);
}

void UniformBlockRegistry::upload(const std::string& name, const void* data, GLsizeiptr bytes) const {
  const auto block = m_blocks.find(name);
  if (block == m_blocks.end()) return;
  glBindBuffer(GL_UNIFORM_BUFFER, block->second.buffer);
  // Unknown names are ignored; bytes must not exceed the size the block was created with.
  glBufferSubData(GL_UNIFORM_BUFFER, 0, bytes, data);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

}  // namespace vorx::rendering
