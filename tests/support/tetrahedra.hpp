#pragma once
// Single tetrahedra and pairs of them for the narrow-phase tests, with the
// ways to run every test on them: host functions directly, device tests
// through real kernel launches.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "test_names.hpp"
#include "tetgen_mesh.hpp"
#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::testing {

struct Tet {
  std::array<Eigen::Vector3f, 4> v;

  /// The four vertex pointers the tests take.
  std::array<const Eigen::Vector3f*, 4> pointers() const { return {&v[0], &v[1], &v[2], &v[3]}; }
  /// Vertex order permuted: vertex i of the result is v[order[i]].
  Tet permuted(const std::array<int, 4>& order) const { return {{v[order[0]], v[order[1]], v[order[2]], v[order[3]]}}; }
  Tet scaledBy(float factor) const { return {{v[0] * factor, v[1] * factor, v[2] * factor, v[3] * factor}}; }
  Tet shiftedBy(const Eigen::Vector3f& d) const { return {{v[0] + d, v[1] + d, v[2] + d, v[3] + d}}; }
  float orientation() const { return (v[1] - v[0]).dot((v[2] - v[0]).cross(v[3] - v[0])); }
};

using TetPair = std::pair<Tet, Tet>;

Tet makeTet(const Eigen::Vector3f& a, const Eigen::Vector3f& b, const Eigen::Vector3f& c, const Eigen::Vector3f& d);

/// Tetrahedron t of a mesh, its vertices in the mesh's order.
Tet tetOf(const TetMesh& mesh, std::size_t t);

/// The tetrahedron as the narrow phase holds it, its vertices in t's order.
narrow_phase::TetVertices verticesOf(const Tet& t);

/// The unit corner tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1).
Tet unitTet();

/// Seeded random pairs of well-shaped tetrahedra of size about 1, placed so
/// that about half of them overlap.
std::vector<TetPair> randomPairs(unsigned seed, int count);

/// Pairs of tetrahedra of two meshes, as given by index pairs.
std::vector<TetPair> meshPairs(const TetMesh& a, const TetMesh& b, const std::vector<std::pair<int, int>>& pairs);

/// A mesh of separate tetrahedra: one copy of `shape` per shift along x.
TetMesh rowOfTets(const Tet& shape, const std::vector<float>& shifts);

/// All 24 vertex orders.
std::vector<std::array<int, 4>> allVertexOrders();

// The tests, one pair at a time on the host.
bool hostSAT(const TetPair& pair);
bool hostSATNoEdges(const TetPair& pair);
bool hostTetATet(const TetPair& pair);
bool hostGJK(const TetPair& pair);  ///< the device GJK's code, run on the host
bool ccdTest(int overlapIndex, const TetPair& pair);

/// The GPU test `overlapTest` on every pair, in one kernel launch.
std::vector<int> deviceTest(int overlapTest, const std::vector<TetPair>& pairs);

}  // namespace vorx::testing
