#pragma once
// What a tetrahedral mesh looks like to OpenGL: four triangles per
// tetrahedron and a normal per vertex. Free of OpenGL, so that tests need no
// context.

#include <Eigen/Core>
#include <cstdint>
#include <vector>

#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::rendering {

/// For tetrahedron (a, b, c, d): (a, b, d), (b, c, d), (c, a, d), (a, c, b);
/// tetrahedron i owns indices 12 i ... 12 i + 11.
std::vector<std::uint32_t> tetrahedronTriangles(const std::vector<Vector4u>& tetrahedra);

/// Per vertex, the normalised sum of the unnormalised normals of its
/// triangles; a vertex of no triangle (or of degenerate ones only) keeps (0, 0, 0).
std::vector<float> vertexNormals(const std::vector<Eigen::Vector3f>& positions,
                                 const std::vector<std::uint32_t>& triangles);

/// Appends the four triangles of one tetrahedron, as tetrahedronTriangles orders them.
void appendTetrahedronTriangles(const Vector4u& tetrahedron, std::vector<std::uint32_t>& triangles);

/// Replaces `highlighted` with the 12 triangle indices of every tetrahedron
/// whose answer is not -1 (as tetrahedronTriangles lists them); returns how
/// many there are.
int appendCollidingTriangles(const std::vector<int>& answers, const std::vector<Vector4u>& tetrahedra,
                             std::vector<std::uint32_t>& highlighted);

}  // namespace vorx::rendering
