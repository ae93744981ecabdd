#pragma once
// The process's uniform blocks: one buffer per block name, each at a binding
// point of its own, shared by every program and scene.

#include <GL/glew.h>

#include <string>
#include <unordered_map>

namespace vorx::rendering {

class UniformBlockRegistry {
 public:
  static UniformBlockRegistry& instance();

  /// Creates the block's buffer of `bytes` at the next binding point, once.
  void createBlock(const std::string& name, GLsizeiptr bytes);
  /// Binds the program's block of that name (if it has one) to the block's binding point.
  void bindProgram(GLuint program, const std::string& name) const;
  /// Replaces the block's content from its start.
  void upload(const std::string& name, const void* data, GLsizeiptr bytes) const;

 private:
  struct Block {
    GLuint binding;
    GLuint buffer;
  };
  GLuint m_nextBinding = 0;
  std::unordered_map<std::string, Block> m_blocks;
};

}  // namespace vorx::rendering
