/*
 * Test meshes for the scene tests. It reads TetGen node and element files, builds unit-cube
 * lattices of tetrahedra, and makes rotated, shifted and bent copies or scaled copies of a mesh.
 * It finds every pair of tetrahedra from two meshes whose bounding boxes overlap, and flattens a
 * mesh into the position and index arrays the library takes. The box-pair sweep is the reference
 * candidate set that detected pairs can be checked against.
 */
#include "tetgen_mesh.hpp"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "utils/tetgen_loader.hpp"

namespace vorx::testing {

TetMesh readTetGen(const std::string& base) {
  TetMesh mesh;
  if (!utils::loadTetGenMesh(base + ".node", base + ".ele", mesh.vertices, mesh.tets, false)) {
    // A load failure becomes an exception naming the base path, so a missing mesh stops the test
    // instead of yielding an empty mesh.
    throw std::runtime_error("cannot read test mesh " + base);
  }
  return mesh;
}

std::string testMeshDirectory() { return VORX_TEST_MESH_DIR; }

TetMesh deformedCopy(const TetMesh& mesh, unsigned seed, float offset) {
  Eigen::Vector3f lo = mesh.vertices.front();
  Eigen::Vector3f hi = lo;
  for (const auto& v : mesh.vertices) {
    lo = lo.cwiseMin(v);
    hi = hi.cwiseMax(v);
  }
  // `size` is the longest edge of the mesh's bounding box, so rotation, shift, bend and noise all
  // scale with the mesh: a mesh twice as large moves twice as far.
  const float size = (hi - lo).maxCoeff();
  const Eigen::Vector3f center = (lo + hi) * 0.5f;

  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Rotates by up to 0.7 radians in either direction about a random unit axis.
  const Eigen::Matrix3f rotation =
      Eigen::AngleAxisf(0.7f * unit(random), Eigen::Vector3f(unit(random), unit(random), unit(random)).normalized())
          .toRotationMatrix();
  // A random unit direction times `offset * size`: an `offset` of 0.5 moves the copy by half the
  // mesh's largest extent.
  const Eigen::Vector3f shift = Eigen::Vector3f(unit(random), unit(random), unit(random)).normalized() * offset * size;
  const float amplitude = 0.03f * size;
  const float noise = 0.002f * size;

  TetMesh copy = mesh;
  for (auto& v : copy.vertices) {
    // `local` is the position relative to the box centre in units of `size`, so each coordinate
    // stays within [-0.5, 0.5].
    const Eigen::Vector3f local = (v - center) / size;
    const Eigen::Vector3f bend(std::sin(3.1f * local.y() + 0.4f), std::sin(2.3f * local.z() + 1.1f),
                               std::sin(2.7f * local.x() + 2.0f));
    // Rotation is about the box centre, then shifted. The smooth bend adds up to 3% of `size` per
    // axis, and independent noise adds up to 0.2%.
    v = center + rotation * (v - center) + shift + bend * amplitude +
        Eigen::Vector3f(unit(random), unit(random), unit(random)) * noise;
  }
  return copy;
}

TetMesh scaled(const TetMesh& mesh, float factor) {
  TetMesh copy = mesh;
  for (auto& v : copy.vertices) v *= factor;
  return copy;
}

// A sweep along x, giving every index pair `(a tetrahedron, b tetrahedron)` whose axis-aligned
// boxes overlap, touching included. The result is sorted by A's index and then B's index.
std::vector<std::pair<int, int>> boxOverlappingPairs(const TetMesh& a, const TetMesh& b) {
  struct Box {
    Eigen::Vector3f lo, hi;
    int index;
  };
  auto boxes = [](const TetMesh& mesh) {
    std::vector<Box> result(mesh.tets.size());
    for (std::size_t t = 0; t < mesh.tets.size(); ++t) {
      Box& box = result[t];
      box.lo = box.hi = mesh.vertices[mesh.tets[t][0]];
      for (int k = 1; k < 4; ++k) {
        box.lo = box.lo.cwiseMin(mesh.vertices[mesh.tets[t][k]]);
        box.hi = box.hi.cwiseMax(mesh.vertices[mesh.tets[t][k]]);
      }
      box.index = static_cast<int>(t);
    }
    // Sorted by lower x so that `lower_bound` below can skip every B box that starts too far left
    // to reach A.
    std::sort(result.begin(), result.end(), [](const Box& l, const Box& r) { return l.lo.x() < r.lo.x(); });
    return result;
  };
  const std::vector<Box> boxesA = boxes(a);
  const std::vector<Box> boxesB = boxes(b);
  float widestB = 0.0f;
  // The widest B box along x bounds how far left of A a reaching box can start.
  for (const Box& box : boxesB) widestB = std::max(widestB, box.hi.x() - box.lo.x());
  auto byLowX = [](const Box& box, float x) { return box.lo.x() < x; };
  std::vector<std::pair<int, int>> pairs;
  for (const Box& boxA : boxesA) {
    // Only boxes of B starting in [A.lo.x - widest, A.hi.x] can reach A along x.
    auto it = std::lower_bound(boxesB.begin(), boxesB.end(), boxA.lo.x() - widestB, byLowX);
    for (; it != boxesB.end() && it->lo.x() <= boxA.hi.x(); ++it) {
      const Box& boxB = *it;
      // A B box that starts within reach can still be narrow enough to end before A begins.
      if (boxB.hi.x() < boxA.lo.x()) continue;
      if (boxA.hi.y() < boxB.lo.y() || boxA.lo.y() > boxB.hi.y()) continue;
      if (boxA.hi.z() < boxB.lo.z() || boxA.lo.z() > boxB.hi.z()) continue;
      pairs.emplace_back(boxA.index, boxB.index);
    }
  }
  // The outer loop runs in sweep order, not index order, so the pairs are sorted afterwards.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// A unit cube cut into `n` boxes per axis, `(n + 1)^3` vertices and six tetrahedra per box: `n =
// 2` gives 27 vertices and 48 tetrahedra.
TetMesh boxGrid(int n) {
  TetMesh mesh;
  auto vertexIndex = [n](int x, int y, int z) { return static_cast<unsigned>((z * (n + 1) + y) * (n + 1) + x); };
  for (int z = 0; z <= n; ++z)
    for (int y = 0; y <= n; ++y)
      for (int x = 0; x <= n; ++x) mesh.vertices.emplace_back(float(x) / n, float(y) / n, float(z) / n);
  // Six tetrahedra around the cube diagonal 0-7.
  static constexpr int kCubeTets[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                          {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        unsigned corner[8];
        // Bits 0, 1 and 2 of `c` step along x, y and z, so corner 7 is opposite corner 0 on the
        // box diagonal that every tetrahedron shares.
        for (int c = 0; c < 8; ++c) corner[c] = vertexIndex(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1));
        for (const auto& t : kCubeTets) mesh.tets.emplace_back(corner[t[0]], corner[t[1]], corner[t[2]], corner[t[3]]);
      }
  return mesh;
}

std::vector<float> flatPositions(const TetMesh& mesh) {
  std::vector<float> flat;
  flat.reserve(3 * mesh.vertices.size());
  // Vertex `v`'s coordinates land at `3 * v`, matching the layout the scene reads positions in.
  for (const auto& v : mesh.vertices) flat.insert(flat.end(), {v.x(), v.y(), v.z()});
  return flat;
}

std::vector<unsigned int> flatIndices(const TetMesh& mesh) {
  std::vector<unsigned int> flat;
  flat.reserve(4 * mesh.tets.size());
  // Tetrahedron `t`'s indices land at `4 * t`, in the mesh's own vertex order.
  for (const auto& t : mesh.tets) flat.insert(flat.end(), {t[0], t[1], t[2], t[3]});
  return flat;
}

}  // namespace vorx::testing
