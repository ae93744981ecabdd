#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"

#include "vorx_tetrahedron/cpu_reference/host_vectors.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::ground_truth {

namespace np = vorx::narrow_phase;

bool checkCollisionSAT(const Eigen::Vector3f** A, const Eigen::Vector3f** B) {
  const HostTetrahedron a(A);
  const HostTetrahedron b(B);
  return np::satOverlap<np::EdgeAxes::kSkipParallel>(a.pointers, b.pointers);
}

bool checkCollisionSATNoEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B) {
  const HostTetrahedron a(A);
  const HostTetrahedron b(B);
  return np::satOverlapFacesOnly(a.pointers, b.pointers);
}

bool checkSeparatingFaces(const Eigen::Vector3f** A, const Eigen::Vector3f** B, float span) {
  const HostTetrahedron a(A);
  const HostTetrahedron b(B);
  return np::separatingFace(a.pointers, b.pointers, span);
}

bool checkSeparatingEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B, float span) {
  const HostTetrahedron a(A);
  const HostTetrahedron b(B);
  return np::separatingEdgePair<np::EdgeAxes::kSkipParallel>(a.pointers, b.pointers, span);
}

bool checkVerticesOutside(const Eigen::Vector3f** V, const Eigen::Vector3f* p, Eigen::Vector3f* n, float span) {
  const HostTetrahedron v(V);
  return np::verticesOutside(v.pointers, toFloat3(*p), toFloat3(*n), span);
}

int checkVerticesSide(const Eigen::Vector3f** V, const Eigen::Vector3f* p, Eigen::Vector3f* n, float span) {
  const HostTetrahedron v(V);
  return np::verticesSide(v.pointers, toFloat3(*p), toFloat3(*n), span);
}

}  // namespace vorx::ground_truth
