/*
 * The host SAT entry points: each converts its four Eigen pointers per tetrahedron into
 * TetVertices and hands them to the matching sat_core.cuh template. No decision is made here, so
 * host and device agree exactly.
 */
#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"

#include "vorx_tetrahedron/cpu_reference/host_vectors.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace vorx::ground_truth {

namespace np = vorx::narrow_phase;

bool checkCollisionSAT(const Eigen::Vector3f** A, const Eigen::Vector3f** B) {
  // kSkipParallel selects the edge-pair set that leaves out axes from parallel edges.
  return np::satOverlap<np::EdgeAxes::kSkipParallel>(toTetVertices(A), toTetVertices(B));
}

bool checkCollisionSATNoEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B) {
  return np::satOverlapFacesOnly(toTetVertices(A), toTetVertices(B));
}

// span is passed through unchanged, and the shared core scales its tolerance by it.
bool checkSeparatingFaces(const Eigen::Vector3f** A, const Eigen::Vector3f** B, float span) {
  return np::separatingFace(toTetVertices(A), toTetVertices(B), span);
}

bool checkSeparatingEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B, float span) {
  return np::separatingEdgePair<np::EdgeAxes::kSkipParallel>(toTetVertices(A), toTetVertices(B), span);
}

bool checkVerticesOutside(const Eigen::Vector3f** V, const Eigen::Vector3f* p, Eigen::Vector3f* n, float span) {
  // p and n are each read once and copied to float3. Neither pointee is written.
  return np::verticesOutside(toTetVertices(V), toFloat3(*p), toFloat3(*n), span);
}

int checkVerticesSide(const Eigen::Vector3f** V, const Eigen::Vector3f* p, Eigen::Vector3f* n, float span) {
  return np::verticesSide(toTetVertices(V), toFloat3(*p), toFloat3(*n), span);
}

}  // namespace vorx::ground_truth
