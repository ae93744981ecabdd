#pragma once
// Tetrahedral meshes for tests: TetGen files written by the test fixture, and
// overlapping deformed copies.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::testing {

struct TetMesh {
  std::vector<Eigen::Vector3f> vertices;
  std::vector<Vector4u> tets;
};

/// Reads "<base>.node" and "<base>.ele" (zero-based). Fails the calling test
/// through an exception when a file is missing or malformed.
TetMesh readTetGen(const std::string& base);

/// The directory the mesh fixture writes to (set by CMake).
std::string testMeshDirectory();

/// A copy of `mesh` scaled by `scale` about the origin, rotated, shifted by
/// `offset` (in units of the scaled mesh's size) and smoothly deformed, with
/// a little noise per vertex; deterministic for a seed.
TetMesh deformedCopy(const TetMesh& mesh, unsigned seed, float offset);

/// Every vertex multiplied by `factor`.
TetMesh scaled(const TetMesh& mesh, float factor);

/// Pairs (i, j) of tetrahedra of a and b whose closed boxes overlap.
std::vector<std::pair<int, int>> boxOverlappingPairs(const TetMesh& a, const TetMesh& b);

/// A box grid of n x n x n cubes, six tetrahedra each, over [0, 1]^3.
TetMesh boxGrid(int n);

/// The mesh as the library's raw arrays: x, y, z per vertex; four indices per tetrahedron.
std::vector<float> flatPositions(const TetMesh& mesh);
std::vector<unsigned int> flatIndices(const TetMesh& mesh);

}  // namespace vorx::testing
