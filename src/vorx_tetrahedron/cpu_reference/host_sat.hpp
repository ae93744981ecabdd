#pragma once
// The separating-axis test on the host, on Eigen vectors. It makes exactly
// the device test's decisions (both run sat_core.cuh), except that it skips
// edge-pair axes of parallel edges.

#include <Eigen/Core>

namespace vorx::ground_truth {

/// True when the tetrahedra overlap. Any vertex order and orientation.
bool checkCollisionSAT(const Eigen::Vector3f** A, const Eigen::Vector3f** B);
/// True unless a face normal of either tetrahedron separates them.
bool checkCollisionSATNoEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B);

// Building blocks: canonically ordered tetrahedra, tolerance relative to `span`.
bool checkSeparatingFaces(const Eigen::Vector3f** A, const Eigen::Vector3f** B, float span);
bool checkSeparatingEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B, float span);
bool checkVerticesOutside(const Eigen::Vector3f** V, const Eigen::Vector3f* p, Eigen::Vector3f* n, float span);
int checkVerticesSide(const Eigen::Vector3f** V, const Eigen::Vector3f* p, Eigen::Vector3f* n, float span);

}  // namespace vorx::ground_truth
