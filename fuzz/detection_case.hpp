#pragma once
// What one detection fuzz input asks for: two meshes over two frames and one
// query. An input is read in one of two ways:
// - raw: any counts and indices, null arrays, NaN, infinite, huge, tiny and
//   subnormal coordinates, flat and collapsed tetrahedra, meshes far apart,
//   and any method, overlap test, hash, block size and object id;
// - structured (the input starts with 'G'): realistic meshes, graded
//   lattices refined towards a corner by up to 2^20, jittered, at random
//   sizes relative to each other, positions and scales, with collapsed, flat
//   and needle tetrahedra added, and valid queries. Random bytes rarely
//   reach such meshes, and they are where tetrahedra of different sizes meet.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graded_lattice.hpp"

namespace vorx::fuzz {

enum Method { kLoop, kNoLoop, kGridPairList, kGridNoPairs };

struct Query {
  Method method;
  int overlapTest;
  int hash;
  bool selfCollision;
  unsigned blockSize;
  int callbackIdA;
  int callbackIdB;
};

struct FuzzMesh {
  unsigned numPositions = 0;
  unsigned numTetrahedra = 0;
  bool nullIndices = false;
  std::vector<unsigned> indices;
  std::vector<float> frames[2];  ///< positions in the first and the second frame

  unsigned* indexData() { return nullIndices ? nullptr : indices.data(); }
};

struct DetectionCase {
  Query query;
  FuzzMesh a, b;
};

inline constexpr std::uint8_t kStructuredTag = 'G';

namespace raw {

constexpr unsigned kMaxVertices = 40;
constexpr unsigned kMaxTetrahedra = 40;

/// A coordinate: mostly a point of a small lattice (so that vertices
/// coincide, faces touch and tetrahedra go flat), scaled and shifted; or any
/// float at all.
inline float consumeCoordinate(FuzzedDataProvider& in, bool anyFloat, float scale, float shift) {
  if (anyFloat) {
    const auto bits = in.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return shift + scale * static_cast<float>(in.ConsumeIntegralInRange<int>(-4, 4));
}

inline FuzzMesh consumeMesh(FuzzedDataProvider& in, float scale, float shift) {
  const auto kind = in.ConsumeIntegral<std::uint8_t>();
  FuzzMesh mesh;
  mesh.numPositions = in.ConsumeIntegralInRange<unsigned>(0, kMaxVertices);
  mesh.numTetrahedra = in.ConsumeIntegralInRange<unsigned>(0, kMaxTetrahedra);
  mesh.nullIndices = (kind & 0x30) == 0x30;
  const bool anyIndex = (kind & 1) != 0;
  const bool anyFloat = (kind & 2) != 0;
  const bool onePoint = (kind & 4) != 0;
  for (unsigned i = 0; i < 4 * mesh.numTetrahedra; ++i) {
    mesh.indices.push_back(anyIndex || mesh.numPositions == 0
                               ? in.ConsumeIntegral<unsigned>()
                               : in.ConsumeIntegralInRange<unsigned>(0, mesh.numPositions - 1));
  }
  for (unsigned i = 0; i < 3 * mesh.numPositions; ++i) {
    mesh.frames[0].push_back(onePoint ? shift : consumeCoordinate(in, anyFloat, scale, shift));
  }
  return mesh;
}

/// The same mesh a little later: every coordinate moved by up to a lattice step.
inline std::vector<float> nextFrame(FuzzedDataProvider& in, const std::vector<float>& positions, float scale) {
  std::vector<float> next = positions;
  for (float& x : next) x += 0.25f * scale * static_cast<float>(in.ConsumeIntegralInRange<int>(-1, 1));
  return next;
}

inline Query consumeQuery(FuzzedDataProvider& in) {
  Query query;
  query.method = static_cast<Method>(in.ConsumeIntegralInRange<int>(kLoop, kGridNoPairs));
  query.overlapTest = in.ConsumeBool() ? in.PickValueInArray({0, 1, 2, 8}) : in.ConsumeIntegral<int>();
  query.hash = in.ConsumeIntegral<std::int8_t>();
  query.selfCollision = in.ConsumeBool();
  query.blockSize = in.ConsumeBool() ? in.PickValueInArray({1u, 7u, 32u, 128u, 1024u}) : in.ConsumeIntegral<unsigned>();
  const bool anyIds = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  query.callbackIdA = anyIds ? in.ConsumeIntegral<int>() : 0;
  query.callbackIdB = anyIds ? in.ConsumeIntegral<int>() : 1;
  return query;
}

}  // namespace raw

/// The raw reading. Its byte layout is that of every input in the committed
/// corpus: keep it.
inline DetectionCase consumeRawCase(FuzzedDataProvider& in) {
  DetectionCase c;
  c.query = raw::consumeQuery(in);
  const float scale = std::pow(10.0f, static_cast<float>(in.ConsumeIntegralInRange<int>(-40, 38)));
  const float shiftB =
      in.ConsumeBool() ? 0.0f : std::pow(10.0f, static_cast<float>(in.ConsumeIntegralInRange<int>(-40, 38)));
  c.a = raw::consumeMesh(in, scale, 0.0f);
  c.b = raw::consumeMesh(in, scale, shiftB);
  c.a.frames[1] = raw::nextFrame(in, c.a.frames[0], scale);
  c.b.frames[1] = raw::nextFrame(in, c.b.frames[0], scale);
  return c;
}

namespace structured {

/// A value in [lo, hi] from one byte.
inline double consumeUnit(FuzzedDataProvider& in, double lo, double hi) {
  return lo + (hi - lo) * in.ConsumeIntegral<std::uint8_t>() / 255.0;
}

/// A point, a flat and a needle tetrahedron near vertex `near`, appended as
/// new vertices, so that the lattice's tetrahedra keep their shape.
inline void addDegenerateTetrahedra(FuzzedDataProvider& in, testing::FlatMesh& mesh, double size) {
  const int count = in.ConsumeIntegralInRange<int>(0, 3);
  for (int k = 0; k < count && mesh.numVertices() > 0; ++k) {
    const unsigned near = in.ConsumeIntegralInRange<unsigned>(0, mesh.numVertices() - 1);
    const float p[3] = {mesh.positions[3 * near], mesh.positions[3 * near + 1], mesh.positions[3 * near + 2]};
    const float reach = static_cast<float>(size * consumeUnit(in, 0.0, 0.5));
    const unsigned base = mesh.numVertices();
    float v[4][3];
    for (auto& vertex : v) std::memcpy(vertex, p, sizeof p);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:  // collapsed to a point
        break;
      case 1:  // flat: the fourth vertex inside the triangle of the others
        v[1][0] += reach;
        v[2][1] += reach;
        v[3][0] += 0.25f * reach;
        v[3][1] += 0.25f * reach;
        break;
      default:  // a needle: a long edge and a tiny cross-section
        v[1][0] += 1e-4f * reach;
        v[2][1] += 1e-4f * reach;
        v[3][0] += reach;
        v[3][1] += reach;
        v[3][2] += reach;
        break;
    }
    for (const auto& vertex : v) mesh.positions.insert(mesh.positions.end(), vertex, vertex + 3);
    for (unsigned i = 0; i < 4; ++i) mesh.indices.push_back(base + i);
  }
}

/// A graded lattice of at most 4 x 4 x 4 boxes (384 tetrahedra), of edge
/// `size` with its lowest corner at `origin`.
inline testing::FlatMesh consumeLattice(FuzzedDataProvider& in, double size, const double (&origin)[3]) {
  testing::GradedLatticeShape shape;
  for (int& n : shape.boxes) n = in.ConsumeIntegralInRange<int>(1, 4);
  shape.grading = std::exp2(consumeUnit(in, 0.0, 20.0));
  shape.jitter = consumeUnit(in, 0.0, 0.45);
  shape.size = size;
  for (int k = 0; k < 3; ++k) shape.origin[k] = origin[k];
  std::mt19937 rng(in.ConsumeIntegral<std::uint32_t>());
  testing::FlatMesh mesh = testing::gradedLattice(shape, rng);
  addDegenerateTetrahedra(in, mesh, size);
  return mesh;
}

/// The mesh a little later: moved by up to `step` and deformed by up to
/// `step` per vertex, as an animation moves it.
inline std::vector<float> nextFrame(FuzzedDataProvider& in, const std::vector<float>& positions, double step) {
  const double shift[3] = {consumeUnit(in, -step, step), consumeUnit(in, -step, step), consumeUnit(in, -step, step)};
  std::mt19937 rng(in.ConsumeIntegral<std::uint32_t>());
  std::uniform_real_distribution<double> wobble(-step, step);
  std::vector<float> next = positions;
  for (std::size_t i = 0; i < next.size(); ++i) next[i] = static_cast<float>(next[i] + shift[i % 3] + wobble(rng));
  return next;
}

inline FuzzMesh meshOf(testing::FlatMesh&& flat) {
  FuzzMesh mesh;
  mesh.numPositions = flat.numVertices();
  mesh.numTetrahedra = flat.numTetrahedra();
  mesh.indices = std::move(flat.indices);
  mesh.frames[0] = std::move(flat.positions);
  return mesh;
}

inline Query consumeQuery(FuzzedDataProvider& in) {
  Query query;
  query.method = static_cast<Method>(in.ConsumeIntegralInRange<int>(kLoop, kGridNoPairs));
  query.overlapTest = in.PickValueInArray({0, 1, 2, 8});
  query.hash = in.PickValueInArray({0, 1, 2, 3, -1});
  query.selfCollision = in.ConsumeBool();
  query.blockSize = in.PickValueInArray({1u, 32u, 128u, 1024u});
  query.callbackIdA = 0;
  query.callbackIdB = 1;
  return query;
}

}  // namespace structured

/// The structured reading: mesh A spans `scale` (10^-30 to 10^30), mesh B
/// 2^-16 to 2^16 times that, placed so that their boxes mostly overlap.
inline DetectionCase consumeStructuredCase(FuzzedDataProvider& in) {
  using namespace structured;
  DetectionCase c;
  c.query = structured::consumeQuery(in);
  const double scale = std::pow(10.0, in.ConsumeIntegralInRange<int>(-30, 30));
  const double sizeB = scale * std::exp2(consumeUnit(in, -16.0, 16.0));
  const double originA[3] = {0.0, 0.0, 0.0};
  double originB[3];
  for (double& o : originB) o = scale * consumeUnit(in, -0.25, 1.0) - sizeB * consumeUnit(in, 0.0, 1.0);
  c.a = meshOf(consumeLattice(in, scale, originA));
  c.b = meshOf(consumeLattice(in, sizeB, originB));
  const double step = std::min(scale, sizeB) * consumeUnit(in, 0.0, 0.05);
  c.a.frames[1] = structured::nextFrame(in, c.a.frames[0], step);
  c.b.frames[1] = structured::nextFrame(in, c.b.frames[0], step);
  return c;
}

/// Reads an input either way (see the top of this file).
inline DetectionCase readCase(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == kStructuredTag) {
    FuzzedDataProvider in(data + 1, size - 1);
    return consumeStructuredCase(in);
  }
  FuzzedDataProvider in(data, size);
  return consumeRawCase(in);
}

}  // namespace vorx::fuzz
