#pragma once
// Meshes whose tetrahedra vary in size: a lattice of boxes, each split into
// six tetrahedra around its diagonal, whose box edges grow geometrically
// along every axis (so the largest tetrahedron is `grading` times the
// smallest), with every vertex jittered by a fraction of the boxes around it.
// A fine body meeting a coarse obstacle, or a mesh refined towards one
// corner, is where a grid's levels must hold.
//
// Header-only and free of the test libraries, so that the fuzz targets build
// the same meshes from their bytes as the tests build from their seeds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vorx::testing {

struct GradedLatticeShape {
  int boxes[3] = {4, 4, 4};        ///< boxes per axis, at least 1 each
  double grading = 1.0;            ///< largest box edge over the smallest along an axis, at least 1
  double jitter = 0.0;             ///< vertex moves, as a fraction of the smallest neighbouring box edge (below 0.5)
  double size = 1.0;               ///< edge of the whole lattice's box
  double origin[3] = {0, 0, 0};    ///< its lowest corner
};

/// A mesh as the library takes it: x, y, z per vertex, four indices per tetrahedron.
struct FlatMesh {
  std::vector<float> positions;
  std::vector<unsigned int> indices;

  unsigned int numVertices() const { return static_cast<unsigned int>(positions.size() / 3); }
  unsigned int numTetrahedra() const { return static_cast<unsigned int>(indices.size() / 4); }
};

namespace graded_lattice_detail {

/// The n + 1 coordinates of an axis in [0, 1], box edges growing by the
/// same factor from one box to the next.
inline std::vector<double> axisCoordinates(int n, double grading) {
  std::vector<double> u(static_cast<std::size_t>(n) + 1);
  const double step = n > 1 ? std::pow(grading, 1.0 / (n - 1)) : 1.0;
  double edge = 1.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i, edge *= step) {
    u[static_cast<std::size_t>(i) + 1] = sum + edge;
    sum += edge;
  }
  for (double& x : u) x /= sum;
  return u;
}

/// The smaller of the two box edges beside lattice coordinate i.
inline double neighbouringEdge(const std::vector<double>& u, std::size_t i) {
  const double below = i > 0 ? u[i] - u[i - 1] : u[1] - u[0];
  const double above = i + 1 < u.size() ? u[i + 1] - u[i] : below;
  return std::min(below, above);
}

}  // namespace graded_lattice_detail

/// The graded lattice of `shape`, jittered with the random numbers of `rng`.
template <typename Rng>
FlatMesh gradedLattice(const GradedLatticeShape& shape, Rng& rng) {
  using namespace graded_lattice_detail;
  const int nx = std::max(1, shape.boxes[0]);
  const int ny = std::max(1, shape.boxes[1]);
  const int nz = std::max(1, shape.boxes[2]);
  const double grading = std::max(1.0, shape.grading);
  const std::vector<double> axes[3] = {axisCoordinates(nx, grading), axisCoordinates(ny, grading),
                                       axisCoordinates(nz, grading)};
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  FlatMesh mesh;
  for (int z = 0; z <= nz; ++z) {
    for (int y = 0; y <= ny; ++y) {
      for (int x = 0; x <= nx; ++x) {
        const std::size_t at[3] = {static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                                   static_cast<std::size_t>(z)};
        for (int axis = 0; axis < 3; ++axis) {
          const double moved =
              axes[axis][at[axis]] + shape.jitter * neighbouringEdge(axes[axis], at[axis]) * unit(rng);
          mesh.positions.push_back(static_cast<float>(shape.origin[axis] + shape.size * moved));
        }
      }
    }
  }
  const auto vertex = [&](int x, int y, int z) { return static_cast<unsigned int>((z * (ny + 1) + y) * (nx + 1) + x); };
  // Six tetrahedra around the box diagonal 0-7: they share their faces with
  // the neighbouring boxes' tetrahedra, as a conforming mesh does.
  static constexpr int kBoxTetrahedra[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                               {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
  for (int z = 0; z < nz; ++z) {
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        unsigned int corner[8];
        for (int c = 0; c < 8; ++c) corner[c] = vertex(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1));
        for (const auto& t : kBoxTetrahedra) {
          for (int k : t) mesh.indices.push_back(corner[k]);
        }
      }
    }
  }
  return mesh;
}

}  // namespace vorx::testing
