/*
 * Turns tetrahedra into indexed triangles and per-vertex normals for drawing, and picks out the
 * triangles of the tetrahedra a query reports as colliding. Both list builders go through
 * appendTetrahedronTriangles, so a tetrahedron's 12 indices come out in the same order in the full
 * list and in the highlight list.
 */
#include "render/mesh_geometry.hpp"

#include <Eigen/Geometry>

namespace vorx::rendering {

void appendTetrahedronTriangles(const Vector4u& t, std::vector<std::uint32_t>& triangles) {
  const std::uint32_t a = t[0], b = t[1], c = t[2], d = t[3];
  // Three faces meet at apex d; (a, c, b) is the face opposite it.
  triangles.insert(triangles.end(), {a, b, d, b, c, d, c, a, d, a, c, b});
}

std::vector<std::uint32_t> tetrahedronTriangles(const std::vector<Vector4u>& tetrahedra) {
  std::vector<std::uint32_t> triangles;
  triangles.reserve(12 * tetrahedra.size());
  for (const Vector4u& t : tetrahedra) appendTetrahedronTriangles(t, triangles);
  return triangles;
}

std::vector<float> vertexNormals(const std::vector<Eigen::Vector3f>& positions,
                                 const std::vector<std::uint32_t>& triangles) {
  std::vector<Eigen::Vector3f> sums(positions.size(), Eigen::Vector3f::Zero());
  // i + 2 < size skips a trailing partial triangle; the unnormalised cross product weights each
  // face by twice its area.
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const std::uint32_t v[3] = {triangles[i], triangles[i + 1], triangles[i + 2]};
    if (v[0] >= positions.size() || v[1] >= positions.size() || v[2] >= positions.size()) continue;
    const Eigen::Vector3f normal = (positions[v[1]] - positions[v[0]]).cross(positions[v[2]] - positions[v[0]]);
    for (std::uint32_t vertex : v) sums[vertex] += normal;
  }
  std::vector<float> normals;
  normals.reserve(3 * positions.size());
  for (Eigen::Vector3f& sum : sums) {
    // A zero sum is left as is, since normalising it would divide by zero.
    if (sum.squaredNorm() > 0.0f) sum.normalize();
    normals.insert(normals.end(), {sum.x(), sum.y(), sum.z()});
  }
  return normals;
}

int appendCollidingTriangles(const std::vector<int>& answers, const std::vector<Vector4u>& tetrahedra,
                             std::vector<std::uint32_t>& highlighted) {
  highlighted.clear();
  int count = 0;
  for (std::size_t i = 0; i < answers.size() && i < tetrahedra.size(); ++i) {
    // -1 marks a tetrahedron with no partner; the loop stops at the shorter of the two lists.
    if (answers[i] == -1) continue;
    ++count;
    appendTetrahedronTriangles(tetrahedra[i], highlighted);
  }
  return count;
}

}  // namespace vorx::rendering
