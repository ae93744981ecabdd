/*
 * CPU reference versions of the tetrahedron queries. checkCollisionGPR tests every pair of A × B:
 * it first applies the box rejection the GPU uses, then runs the selected host test on the pairs
 * that remain. checkCollisionBary asks, for each tetrahedron of A, whether any of its vertices
 * lies strictly inside a tetrahedron of B, using the shared barycentric code. calculateBaryTet
 * gives the barycentric weights of one point. Vertex indices are checked before any gather, so
 * gather never reads past the end of a vertex array.
 */
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/cpu_reference/ccd_adapters.hpp"
#include "vorx_tetrahedron/cpu_reference/host_vectors.hpp"
#include "vorx_tetrahedron/common/tetrahedron_geometry.cuh"
#include "vorx_tetrahedron/narrow_phase/bary_core.cuh"

namespace vorx::ground_truth {

namespace {

/// Refuses a mesh whose tetrahedra name vertices it does not have.
void requireIndicesInRange(const std::vector<Eigen::Vector3f>& vertices, const std::vector<Vector4u>& tets,
                           const char* mesh) {
  // Every one of the four indices of each tetrahedron must be below vertices.size(). For example,
  // in a mesh of 10 vertices, an index of 10 throws and names the tetrahedron.
  for (std::size_t t = 0; t < tets.size(); ++t) {
    for (int k = 0; k < 4; ++k) {
      if (tets[t][k] >= vertices.size()) {
        throw std::invalid_argument(std::string("mesh ") + mesh + ": tetrahedron " + std::to_string(t) +
                                    " uses vertex " + std::to_string(tets[t][k]) + " but the mesh has " +
                                    std::to_string(vertices.size()) + " vertices");
      }
    }
  }
}

/// The box of four Eigen vertices, in the form the shared box test takes, so
/// that the reference rejects exactly the pairs the GPU kernels reject.
TetrahedronBox boxOf(const Eigen::Vector3f* const* V) {
  // The Eigen vertices are converted to float3 and passed to the shared vorx::boxOf.
  const float3 v[4] = {toFloat3(*V[0]), toFloat3(*V[1]), toFloat3(*V[2]), toFloat3(*V[3])};
  return vorx::boxOf(v);
}

void gather(const std::vector<Eigen::Vector3f>& vertices, const Vector4u& tet, const Eigen::Vector3f** out) {
  // out holds pointers into vertices, so they stay valid only while that vector is neither resized
  // nor destroyed.
  for (int k = 0; k < 4; ++k) out[k] = &vertices[tet[k]];
}

}  // namespace

void CollisionDetectionTetrahedron::checkCollisionGPR(const std::vector<Eigen::Vector3f>& verticesA,
                                                      const std::vector<Vector4u>& tetsA,
                                                      const std::vector<Eigen::Vector3f>& verticesB,
                                                      const std::vector<Vector4u>& tetsB,
                                                      std::vector<int>& collidingA, std::vector<int>& collidingB,
                                                      int overlapIndex) {
  // The test is resolved first, so an invalid index prints and throws before either mesh is
  // checked.
  const near_phase_cpu::OverlapFunction test = near_phase_cpu::getOverlapFunctionByIndex(overlapIndex);
  requireIndicesInRange(verticesA, tetsA, "A");
  requireIndicesInRange(verticesB, tetsB, "B");
  const ccd_t config = near_phase_cpu::referenceConfig();

  // -1 means no partner found. Every entry is reset, whatever the vectors held before.
  collidingA.assign(tetsA.size(), -1);
  collidingB.assign(tetsB.size(), -1);

  // B's boxes are built once here. A's box is built once per i, so the inner loop over B does no
  // box work.
  std::vector<TetrahedronBox> boxesB(tetsB.size());
  for (std::size_t j = 0; j < tetsB.size(); ++j) {
    const Eigen::Vector3f* B[4];
    gather(verticesB, tetsB[j], B);
    boxesB[j] = boxOf(B);
  }
  for (std::size_t i = 0; i < tetsA.size(); ++i) {
    const Eigen::Vector3f* A[4];
    gather(verticesA, tetsA[i], A);
    const TetrahedronBox boxA = boxOf(A);
    for (std::size_t j = 0; j < tetsB.size(); ++j) {
      if (!boxesOverlap(boxA, boxesB[j])) continue;
      const Eigen::Vector3f* B[4];
      gather(verticesB, tetsB[j], B);
      if (test(A, B, &config)) {
        // Each hit overwrites the previous one. Because j rises inside the loop and i rises
        // outside it, collidingA[i] ends as the largest colliding j and collidingB[j] as the
        // largest colliding i.
        collidingA[i] = static_cast<int>(j);
        collidingB[j] = static_cast<int>(i);
      }
    }
  }
}

void CollisionDetectionTetrahedron::checkCollisionBary(const std::vector<Eigen::Vector3f>& verticesA,
                                                       const std::vector<Vector4u>& tetsA,
                                                       const std::vector<Eigen::Vector3f>& verticesB,
                                                       const std::vector<Vector4u>& tetsB, std::vector<int>& result) {
  requireIndicesInRange(verticesA, tetsA, "A");
  requireIndicesInRange(verticesB, tetsB, "B");
  // Entries added by the resize start at -1, meaning that no tetrahedron of B holds a vertex of
  // this one.
  result.resize(tetsA.size(), -1);
  for (std::size_t i = 0; i < tetsA.size(); ++i) {
    for (std::size_t k = 0; k < tetsB.size(); ++k) {
      const Eigen::Vector3f* B[4];
      gather(verticesB, tetsB[k], B);
      const HostTetrahedron b(B);
      // The frame is built from b's own float3 copies, which b.pointers points at.
      const narrow_phase::BarycentricFrame frame = narrow_phase::barycentricFrame(b.pointers);
      for (int m = 0; m < 4; ++m) {
        float bary[4];
        narrow_phase::barycentricOf(frame, toFloat3(verticesA[tetsA[i][m]]), bary);
        // All four coordinates of the same strict sign count as a hit. A zero coordinate, which
        // happens when the vertex lies on a face, edge or vertex of B, counts as neither.
        const bool allPositive = bary[0] > 0 && bary[1] > 0 && bary[2] > 0 && bary[3] > 0;
        const bool allNegative = bary[0] < 0 && bary[1] < 0 && bary[2] < 0 && bary[3] < 0;
        // A later k overwrites an earlier one, so result[i] holds the largest k that contains any
        // vertex of tetrahedron i.
        if (allPositive || allNegative) result[i] = static_cast<int>(k);
      }
    }
  }
}

void CollisionDetectionTetrahedron::calculateBaryTet(const Eigen::Vector3f& p, const Eigen::Vector3f& a,
                                                     const Eigen::Vector3f& b, const Eigen::Vector3f& c,
                                                     const Eigen::Vector3f& d, Eigen::Vector4f& bary) {
  const Eigen::Vector3f* tet[4] = {&a, &b, &c, &d};
  const HostTetrahedron t(tet);
  float weights[4];
  narrow_phase::barycentricOf(narrow_phase::barycentricFrame(t.pointers), toFloat3(p), weights);
  // The weights come out in the order of a, b, c, d, the order in which they were stored in tet.
  bary = Eigen::Vector4f(weights[0], weights[1], weights[2], weights[3]);
}

}  // namespace vorx::ground_truth
