// The library's registration and detection entry points on arbitrary
// meshes: any counts and indices, null arrays, NaN, infinite, huge, tiny and
// subnormal coordinates, flat and collapsed tetrahedra, meshes far apart, and
// any method, overlap test, hash, block size and object id.
//
// The bar: an input is either refused with std::invalid_argument or
// std::out_of_range and a message, or answered; and an answer on finite
// coordinates with an exact SAT is the CPU reference's answer, for both
// frames of the input (the second moves every vertex a little, so that the
// grid is reused rather than rebuilt).

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "scratch_file.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/grid/bucket_table.hpp"
#include "vorx_tetrahedron/grid/grid_sizing.hpp"

namespace {

using vorx::fuzz::fail;

constexpr unsigned kMaxVertices = 40;
constexpr unsigned kMaxTetrahedra = 40;

struct Mesh {
  unsigned numPositions = 0;
  unsigned numTetrahedra = 0;
  bool nullIndices = false;
  std::vector<unsigned> indices;
  std::vector<float> positions;
};

/// A coordinate: mostly a point of a small lattice (so that vertices
/// coincide, faces touch and tetrahedra go flat), scaled and shifted; or any
/// float at all.
float consumeCoordinate(FuzzedDataProvider& in, bool anyFloat, float scale, float shift) {
  if (anyFloat) {
    const auto bits = in.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return shift + scale * static_cast<float>(in.ConsumeIntegralInRange<int>(-4, 4));
}

Mesh consumeMesh(FuzzedDataProvider& in, float scale, float shift) {
  const auto kind = in.ConsumeIntegral<std::uint8_t>();
  Mesh mesh;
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
    mesh.positions.push_back(onePoint ? shift : consumeCoordinate(in, anyFloat, scale, shift));
  }
  return mesh;
}

/// The same mesh a little later: every coordinate moved by up to a lattice step.
std::vector<float> nextFrame(FuzzedDataProvider& in, const std::vector<float>& positions, float scale) {
  std::vector<float> next = positions;
  for (float& x : next) x += 0.25f * scale * static_cast<float>(in.ConsumeIntegralInRange<int>(-1, 1));
  return next;
}

bool allFinite(const std::vector<float>& values) {
  for (float x : values) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

std::vector<Eigen::Vector3f> vertices(const std::vector<float>& positions) {
  std::vector<Eigen::Vector3f> out;
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) out.emplace_back(positions[i], positions[i + 1], positions[i + 2]);
  return out;
}

std::vector<vorx::Vector4u> tetrahedra(const std::vector<unsigned>& indices) {
  std::vector<vorx::Vector4u> out;
  for (std::size_t i = 0; i + 3 < indices.size(); i += 4) {
    out.emplace_back(indices[i], indices[i + 1], indices[i + 2], indices[i + 3]);
  }
  return out;
}

std::set<int> colliding(const std::vector<int>& results) {
  std::set<int> set;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i] != -1) set.insert(static_cast<int>(i));
  }
  return set;
}

struct PairCallback : vorx::Callback {
  using vorx::Callback::Callback;
  void invoke() override {}
};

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

Query consumeQuery(FuzzedDataProvider& in) {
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

/// Which answers the CPU reference can check: an exact SAT on finite input,
/// and results that hold the other mesh's partners only (the no-pairs grid
/// mode adds self-collisions to them).
bool checkable(const Query& query, const std::vector<float> (&frame)[2]) {
  const bool exactSat = query.overlapTest == 0 || query.overlapTest == 8;
  const bool selfMixedIn = query.method == kGridNoPairs && query.selfCollision;
  return exactSat && !selfMixedIn && allFinite(frame[0]) && allFinite(frame[1]);
}

/// The case in readable form, for a finding.
void printCase(const char* name, const Mesh& mesh, const std::vector<float>& positions, const std::vector<int>& found,
               const std::vector<int>& expected) {
  std::fprintf(stderr, "mesh %s:\n", name);
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
    std::fprintf(stderr, "  v%zu %.9g %.9g %.9g\n", i / 3, positions[i], positions[i + 1], positions[i + 2]);
  }
  for (std::size_t t = 0; 4 * t + 3 < mesh.indices.size(); ++t) {
    const unsigned* v = &mesh.indices[4 * t];
    std::fprintf(stderr, "  t%zu %u %u %u %u: found %d, reference %d\n", t, v[0], v[1], v[2], v[3],
                 t < found.size() ? found[t] : -2, t < expected.size() ? expected[t] : -2);
  }
}

void expectReferenceAnswer(const char* method, const Mesh& a, const std::vector<float>& positionsA, const Mesh& b,
                           const std::vector<float>& positionsB, int overlapTest, const std::vector<int>& resultA,
                           const std::vector<int>& resultB) {
  vorx::ground_truth::CollisionDetectionTetrahedron reference;
  std::vector<int> expectedA, expectedB;
  reference.checkCollisionGPR(vertices(positionsA), tetrahedra(a.indices), vertices(positionsB), tetrahedra(b.indices),
                              expectedA, expectedB, overlapTest);
  if (colliding(resultA) != colliding(expectedA) || colliding(resultB) != colliding(expectedB)) {
    std::fprintf(stderr, "%s, overlap test %d\n", method, overlapTest);
    printCase("A", a, positionsA, resultA, expectedA);
    printCase("B", b, positionsB, resultB, expectedB);
    fail("the colliding tetrahedra differ from the CPU reference's");
  }
}

void runBruteForce(const Query& query, Mesh& a, Mesh& b, const std::vector<float> (&frames)[2][2]) {
  vorx::CollisionDetectionCuda facade;
  unsigned* indicesA = a.nullIndices ? nullptr : a.indices.data();
  unsigned* indicesB = b.nullIndices ? nullptr : b.indices.data();
  facade.addObject(a.numPositions, indicesA, a.numTetrahedra);
  facade.addObject(b.numPositions, indicesB, b.numTetrahedra);
  PairCallback callback(query.callbackIdA, query.callbackIdB);
  facade.addCallback(&callback);
  for (const auto& frame : frames) {
    facade.updateObject(0, const_cast<float*>(frame[0].data()));
    facade.updateObject(1, const_cast<float*>(frame[1].data()));
    if (query.method == kLoop) {
      facade.checkCollision(query.overlapTest, query.selfCollision, query.blockSize);
    } else {
      facade.checkCollisionNoLoop(query.overlapTest, query.selfCollision, query.blockSize);
    }
    if (checkable(query, frame) && query.callbackIdA == 0 && query.callbackIdB == 1) {
      expectReferenceAnswer(query.method == kLoop ? "brute force, loop" : "brute force, no loop", a, frame[0], b,
                            frame[1], query.overlapTest, callback.collisionData.indicesCollisionA,
                            callback.collisionData.indicesCollisionB);
    }
  }
}

void runGrid(const Query& query, Mesh& a, Mesh& b, const std::vector<float> (&frames)[2][2]) {
  vorx::CollisionDetectionCuda facade;
  facade.hashingAlgorithm = query.hash;
  facade.init(a.numPositions, a.nullIndices ? nullptr : a.indices.data(), a.numTetrahedra, b.numPositions,
              b.nullIndices ? nullptr : b.indices.data(), b.numTetrahedra);
  const int mode = query.method == kGridPairList ? 2 : 5;
  for (const auto& frame : frames) {
    facade.checkCollisionVORX(const_cast<float*>(frame[0].data()), const_cast<float*>(frame[1].data()),
                              query.overlapTest, query.selfCollision, query.blockSize, mode);
    // An overfull table says so; its answer may then miss pairs, but not silently.
    if (checkable(query, frame) && facade.numLostGridInsertions == 0) {
      expectReferenceAnswer(mode == 2 ? "grid, pair list" : "grid, no pairs", a, frame[0], b, frame[1],
                            query.overlapTest, facade.indicesCollisionA,
                            facade.indicesCollisionB);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorx::CollisionDetectionCuda::initCudaGlobal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Grids of every facade take turns on one bucket table; holding it here
  // keeps it from being allocated anew for every input.
  static const std::shared_ptr<vorx::BucketTable> table =
      vorx::BucketTable::acquire(vorx::grid_sizing::kUniformBuckets, vorx::grid_sizing::kBucketSize);

  FuzzedDataProvider in(data, size);
  const Query query = consumeQuery(in);
  const float scale = std::pow(10.0f, static_cast<float>(in.ConsumeIntegralInRange<int>(-40, 38)));
  const float shiftB = in.ConsumeBool() ? 0.0f : std::pow(10.0f, static_cast<float>(in.ConsumeIntegralInRange<int>(-40, 38)));
  Mesh a = consumeMesh(in, scale, 0.0f);
  Mesh b = consumeMesh(in, scale, shiftB);
  const std::vector<float> frames[2][2] = {{a.positions, b.positions},
                                           {nextFrame(in, a.positions, scale), nextFrame(in, b.positions, scale)}};
  try {
    if (query.method == kLoop || query.method == kNoLoop) {
      runBruteForce(query, a, b, frames);
    } else {
      runGrid(query, a, b, frames);
    }
  } catch (const std::invalid_argument& refused) {
    if (std::strlen(refused.what()) == 0) fail("a refusal without a message");
  } catch (const std::out_of_range& refused) {
    if (std::strlen(refused.what()) == 0) fail("a refusal without a message");
  }
  return 0;
}
