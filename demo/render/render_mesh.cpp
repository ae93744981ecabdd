/*
 * Keeps a tetrahedral mesh's vertex data on the host until setupBuffers uploads it, then draws it
 * twice per pass: all triangles through one vertex array, and the colliding ones through a second
 * that shares the vertex buffers but has its own index buffer. build must run before setupBuffers,
 * which needs a current OpenGL context; afterwards only positions and collidingTriangles matter on
 * the host, sent with uploadPositions and uploadColliding.
 */
#include "render/render_mesh.hpp"

#include "render/mesh_geometry.hpp"

#include <algorithm>

namespace vorx::rendering {

void Material::setColour(float r, float g, float b, float a) {
  const float colour[4] = {r, g, b, a};
  // Specular and shininess keep their values.
  for (int i = 0; i < 4; ++i) ambient[i] = diffuse[i] = colour[i];
}

void RenderMesh::build(const std::vector<Eigen::Vector3f>& vertices, const std::vector<Vector4u>& tetrahedra) {
  positions.clear();
  for (const Eigen::Vector3f& v : vertices) positions.insert(positions.end(), {v.x(), v.y(), v.z()});
  triangles = tetrahedronTriangles(tetrahedra);
  normals = vertexNormals(vertices, triangles);
  // Attribute 2 needs two floats per vertex; all are zero.
  texCoords.assign(2 * vertices.size(), 0.0f);
  collidingTriangles.clear();
}

void RenderMesh::bindVertexAttributes() const {
  const GLuint buffers[3] = {m_positionBuffer, m_normalBuffer, m_texCoordBuffer};
  const GLint sizes[3] = {3, 3, 2};
  // Locations 0, 1 and 2 take positions, normals and texture coordinates, tightly packed; the
  // enables and pointers are recorded in whichever vertex array is bound.
  for (GLuint location = 0; location < 3; ++location) {
    glBindBuffer(GL_ARRAY_BUFFER, buffers[location]);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, sizes[location], GL_FLOAT, GL_FALSE, 0, nullptr);
  }
}

void RenderMesh::setupBuffers() {
  glGenVertexArrays(1, &m_baseArray);
  glGenVertexArrays(1, &m_highlightArray);
  GLuint buffers[5];
  glGenBuffers(5, buffers);
  m_positionBuffer = buffers[0];
  m_normalBuffer = buffers[1];
  m_texCoordBuffer = buffers[2];
  m_triangleBuffer = buffers[3];
  m_collidingBuffer = buffers[4];
  const auto bytes = [](const auto& v) { return static_cast<GLsizeiptr>(v.size() * sizeof(v[0])); };

  glBindVertexArray(m_baseArray);
  glBindBuffer(GL_ARRAY_BUFFER, m_positionBuffer);
  glBufferData(GL_ARRAY_BUFFER, bytes(positions), positions.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, m_normalBuffer);
  glBufferData(GL_ARRAY_BUFFER, bytes(normals), normals.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, m_texCoordBuffer);
  glBufferData(GL_ARRAY_BUFFER, bytes(texCoords), texCoords.data(), GL_DYNAMIC_DRAW);
  bindVertexAttributes();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_triangleBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes(triangles), triangles.data(), GL_DYNAMIC_DRAW);
  // Remembered so that uploadPositions never writes past the end of the position buffer.
  m_uploadedBytes = positions.size() * sizeof(float);

  glBindVertexArray(m_highlightArray);
  bindVertexAttributes();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_collidingBuffer);
  // Sized for the full triangle list and left undefined: the highlight is a subset of those
  // indices, so this buffer never has to grow.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes(triangles), nullptr, GL_DYNAMIC_DRAW);

  // The vertex array is unbound first; unbinding the element buffer while it was still bound would
  // detach the index buffer from it.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // The count is kept before the host triangles are released; swapping with an empty vector frees
  // their memory, which clear would not.
  m_triangleIndices = triangles.size();
  std::vector<std::uint32_t>().swap(triangles);
  std::vector<float>().swap(normals);
  std::vector<float>().swap(texCoords);
}

void RenderMesh::uploadPositions(const std::vector<Eigen::Vector3f>& vertices) {
  positions.clear();
  for (const Eigen::Vector3f& v : vertices) positions.insert(positions.end(), {v.x(), v.y(), v.z()});
  // Vertices beyond those the mesh was built with belong to no triangle:
  // only the mesh's own are uploaded, so the buffers never need to grow.
  const std::size_t bytes = std::min(positions.size() * sizeof(float), m_uploadedBytes);
  glBindBuffer(GL_ARRAY_BUFFER, m_positionBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), positions.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RenderMesh::uploadColliding() {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_collidingBuffer);
  // drawHighlight draws collidingTriangles.size() indices, so this upload must follow every change
  // of that vector before the next draw.
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(collidingTriangles.size() * sizeof(std::uint32_t)),
                  collidingTriangles.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RenderMesh::draw(const ShaderProgram* program, GLuint vertexArray, std::size_t count) const {
  // A mesh whose program failed to build, or with nothing to draw, is skipped.
  if (program == nullptr || count == 0) return;
  glUseProgram(program->id());
  glBindVertexArray(vertexArray);
  glDrawElements(m_primitive, static_cast<GLsizei>(count), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  glUseProgram(0);
}

void RenderMesh::drawBase() const { draw(baseProgram, m_baseArray, m_triangleIndices); }

void RenderMesh::drawHighlight() const { draw(highlightProgram, m_highlightArray, collidingTriangles.size()); }

}  // namespace vorx::rendering
