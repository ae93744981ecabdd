/*
 * Builds the single tetrahedra and tetrahedron pairs the narrow-phase tests use, and runs each
 * overlap test on one pair. Pairs come from a seeded generator, from index pairs into two meshes,
 * or from rows of shifted copies of one shape, while allVertexOrders gives the 24 permutations for
 * checking that a result does not depend on vertex order. The host wrappers hand a pair's vertices
 * to each CPU test in the form that test takes. deviceTest instead packs every pair into two flat
 * arrays for one device launch.
 */
#include "tetrahedra.hpp"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "vorx_tetrahedron/cpu_reference/ccd_adapters.hpp"
#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"
#include "vorx_tetrahedron/cpu_reference/host_vectors.hpp"
#include "vorx_tetrahedron/cpu_reference/tet_a_tet.hpp"
#include "vorx_tetrahedron/narrow_phase/gjk_core.cuh"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"

namespace vorx::testing {

Tet makeTet(const Eigen::Vector3f& a, const Eigen::Vector3f& b, const Eigen::Vector3f& c, const Eigen::Vector3f& d) {
  return Tet{{a, b, c, d}};
}

Tet unitTet() {
  return makeTet({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

narrow_phase::TetVertices verticesOf(const Tet& t) {
  narrow_phase::TetVertices V;
  for (int k = 0; k < 4; ++k) V.v[k] = make_float3(t.v[k].x(), t.v[k].y(), t.v[k].z());
  return V;
}

// Each vertex of a tetrahedron lies in the unit cube at its origin. The second tetrahedron's
// origin is shifted by at most 0.7 on each axis, so the two cubes always overlap in part.
std::vector<TetPair> randomPairs(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto randomTet = [&](const Eigen::Vector3f& origin) {
    for (;;) {
      Tet t;
      for (auto& v : t.v) v = origin + Eigen::Vector3f(unit(random), unit(random), unit(random));
      // orientation is the triple product, six times the signed volume, so any tetrahedron whose
      // volume is at most about 0.0033 in magnitude is drawn again.
      if (std::abs(t.orientation()) > 0.02f) return t;  // well shaped enough
    }
  };
  std::vector<TetPair> pairs;
  pairs.reserve(count);
  for (int i = 0; i < count; ++i) {
    // unit(random) * 1.4 - 0.7 maps [0, 1) onto [-0.7, 0.7) on each axis.
    const Eigen::Vector3f offset(unit(random) * 1.4f - 0.7f, unit(random) * 1.4f - 0.7f, unit(random) * 1.4f - 0.7f);
    pairs.emplace_back(randomTet({0, 0, 0}), randomTet(offset));
  }
  return pairs;
}

std::vector<TetPair> meshPairs(const TetMesh& a, const TetMesh& b, const std::vector<std::pair<int, int>>& pairs) {
  auto tetOf = [](const TetMesh& mesh, int t) {
    const Vector4u& i = mesh.tets[t];
    return makeTet(mesh.vertices[i[0]], mesh.vertices[i[1]], mesh.vertices[i[2]], mesh.vertices[i[3]]);
  };
  std::vector<TetPair> result;
  result.reserve(pairs.size());
  for (const auto& [i, j] : pairs) result.emplace_back(tetOf(a, i), tetOf(b, j));
  return result;
}

TetMesh rowOfTets(const Tet& shape, const std::vector<float>& shifts) {
  TetMesh mesh;
  for (float shift : shifts) {
    // base is the vertex count before this copy, so shifts {0, 2} give tetrahedra (0,1,2,3) and
    // (4,5,6,7) over eight vertices.
    const unsigned base = static_cast<unsigned>(mesh.vertices.size());
    for (const Eigen::Vector3f& v : shape.v) mesh.vertices.push_back(v + Eigen::Vector3f(shift, 0, 0));
    mesh.tets.emplace_back(base, base + 1, base + 2, base + 3);
  }
  return mesh;
}

std::vector<std::array<int, 4>> allVertexOrders() {
  std::vector<std::array<int, 4>> orders;
  std::array<int, 4> order = {0, 1, 2, 3};
  // Starting from the sorted order lets next_permutation visit all 24 orders lexicographically
  // before it returns false.
  do {
    orders.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return orders;
}

bool hostSAT(const TetPair& pair) {
  auto a = pair.first.pointers();
  auto b = pair.second.pointers();
  return ground_truth::checkCollisionSAT(a.data(), b.data());
}

bool hostSATNoEdges(const TetPair& pair) {
  auto a = pair.first.pointers();
  auto b = pair.second.pointers();
  return ground_truth::checkCollisionSATNoEdges(a.data(), b.data());
}

bool hostTetATet(const TetPair& pair) {
  // tet_a_tet takes plain 4 x 3 float arrays, so the vertices are copied in row by row.
  float a[4][3];
  float b[4][3];
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      a[i][k] = pair.first.v[i][k];
      b[i][k] = pair.second.v[i][k];
    }
  }
  return ground_truth::tet_a_tet(a, b);
}

bool hostGJK(const TetPair& pair) {
  auto a = pair.first.pointers();
  auto b = pair.second.pointers();
  return narrow_phase::gjkOverlap(ground_truth::toTetVertices(a.data()), ground_truth::toTetVertices(b.data()));
}

bool ccdTest(int overlapIndex, const TetPair& pair) {
  // getOverlapFunctionByIndex announces its choice; keep test output quiet.
  std::streambuf* saved = std::cout.rdbuf();
  std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  const near_phase_cpu::OverlapFunction test = near_phase_cpu::getOverlapFunctionByIndex(overlapIndex);
  // cout is restored before the test itself runs, so only the lookup's output is swallowed.
  std::cout.rdbuf(saved);
  const ccd_t config = near_phase_cpu::referenceConfig();
  auto a = pair.first.pointers();
  auto b = pair.second.pointers();
  return test(a.data(), b.data(), &config);
}

std::vector<int> deviceTest(int overlapTest, const std::vector<TetPair>& pairs) {
  std::vector<float3> a;
  std::vector<float3> b;
  a.reserve(4 * pairs.size());
  b.reserve(4 * pairs.size());
  // The vertices of pair k go to a[4k..4k+3] and b[4k..4k+3], each in its tetrahedron's own order.
  for (const auto& [first, second] : pairs) {
    for (int i = 0; i < 4; ++i) {
      a.push_back(make_float3(first.v[i].x(), first.v[i].y(), first.v[i].z()));
      b.push_back(make_float3(second.v[i].x(), second.v[i].y(), second.v[i].z()));
    }
  }
  return runOverlapTestOnDevice(overlapTest, a, b);
}

// No bounds check: t and the four indices stored for it must be valid for mesh.
Tet tetOf(const TetMesh& mesh, std::size_t t) {
  const Vector4u& i = mesh.tets[t];
  return makeTet(mesh.vertices[i[0]], mesh.vertices[i[1]], mesh.vertices[i[2]], mesh.vertices[i[3]]);
}

}  // namespace vorx::testing
