#pragma once
// A tetrahedral mesh on the GPU: its triangles in the base colour, and the
// triangles of its colliding tetrahedra in the highlight colour.

#include <GL/glew.h>

#include <Eigen/Core>
#include <cstdint>
#include <vector>

#include "render/shader_program.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::rendering {

/// The "Material" block (std140, 64 bytes).
struct Material {
  float ambient[4] = {1, 0, 0, 1};
  float diffuse[4] = {1, 0, 0, 1};
  float specular[4] = {1, 1, 1, 1};
  float shininess = 32.0f;
  float padding[3] = {0, 0, 0};

  void setColour(float r, float g, float b, float a);
};
static_assert(sizeof(Material) == 64);

class RenderMesh {
 public:
  /// Vertices, triangles and normals of a mesh (no OpenGL yet).
  void build(const std::vector<Eigen::Vector3f>& positions, const std::vector<Vector4u>& tetrahedra);
  /// Creates the buffers and vertex arrays and uploads everything; then the
  /// host copies of the triangles, normals and texture coordinates are
  /// released (the GPU keeps them; the largest scenes hold millions).
  void setupBuffers();
  /// Replaces the positions of the mesh's vertices (animation frames).
  void uploadPositions(const std::vector<Eigen::Vector3f>& positions);
  void uploadColliding();
  void drawBase() const;
  void drawHighlight() const;

  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> texCoords;
  std::vector<std::uint32_t> triangles;
  std::vector<std::uint32_t> collidingTriangles;
  Material baseMaterial;
  const ShaderProgram* baseProgram = nullptr;
  Material highlightMaterial;
  const ShaderProgram* highlightProgram = nullptr;

 private:
  void bindVertexAttributes() const;
  void draw(const ShaderProgram* program, GLuint vertexArray, std::size_t count) const;

  GLuint m_baseArray = 0;
  GLuint m_highlightArray = 0;
  GLuint m_positionBuffer = 0;
  GLuint m_normalBuffer = 0;
  GLuint m_texCoordBuffer = 0;
  GLuint m_triangleBuffer = 0;
  GLuint m_collidingBuffer = 0;
  GLenum m_primitive = GL_TRIANGLES;
  std::size_t m_uploadedBytes = 0;
  std::size_t m_triangleIndices = 0;  ///< of the uploaded triangle list
};

}  // namespace vorx::rendering
