// The brute-force methods (one thread per tetrahedron, one per pair) against
// a plain OpenMP double loop over the same pairs with the same box rejection
// and the same SAT, on two overlapping deformed meshes of about 4,000 and
// 20,000 tetrahedra each.

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>

#include "tetgen_mesh.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

namespace {

using vorx::testing::TetMesh;

constexpr unsigned kBlockSize = 128;

struct Scene {
  TetMesh a;
  TetMesh b;
};

/// Box grids of 6 n^3 tetrahedra: n = 9 gives 4,374, n = 15 gives 20,250.
const Scene& scene(int n) {
  // Each grid size n builds its two meshes once and caches them, so every benchmark and every
  // repeated run reuses them. References returned from the map stay valid because std::map never
  // moves its nodes.
  static std::map<int, Scene> scenes;
  auto found = scenes.find(n);
  if (found == scenes.end()) {
    const TetMesh grid = vorx::testing::boxGrid(n);
    // Both meshes are copies of one grid, so their vertex and tetrahedron counts are equal. That
    // is why each benchmark reports only mesh a's tetrahedron count.
    found = scenes.emplace(n, Scene{vorx::testing::deformedCopy(grid, 1, 0.0f), vorx::testing::deformedCopy(grid, 2, 0.4f)})
                .first;
  }
  return found->second;
}

// An empty invoke lets the facade hold a registered pair of objects while the timing covers only
// detection.
struct NullCallback : vorx::Callback {
  using vorx::Callback::Callback;
  void invoke() override {}
};

// All setup runs before the timed loop. Objects must be added first, since their ids name the
// callback's pair, and their positions are uploaded once. Every iteration then checks the same
// positions.
void runFacade(benchmark::State& state, bool loop) {
  const Scene& s = scene(static_cast<int>(state.range(0)));
  std::vector<unsigned> ia = vorx::testing::flatIndices(s.a), ib = vorx::testing::flatIndices(s.b);
  std::vector<float> pa = vorx::testing::flatPositions(s.a), pb = vorx::testing::flatPositions(s.b);
  vorx::CollisionDetectionCuda facade;
  const int idA = facade.addObject(static_cast<unsigned>(s.a.vertices.size()), ia.data(), static_cast<unsigned>(s.a.tets.size()));
  const int idB = facade.addObject(static_cast<unsigned>(s.b.vertices.size()), ib.data(), static_cast<unsigned>(s.b.tets.size()));
  NullCallback callback(idA, idB);
  facade.addCallback(&callback);
  facade.updateObject(idA, pa.data());
  facade.updateObject(idB, pb.data());
  for (auto _ : state) {
    if (loop) {
      facade.checkCollision(0, false, kBlockSize);
    } else {
      facade.checkCollisionNoLoop(0, false, kBlockSize);
    }
  }
  // The pair count is read once, after the last iteration.
  state.counters["pairs"] = facade.numCollisionPairs;
  state.counters["tetrahedra"] = static_cast<double>(s.a.tets.size());
}

void BM_BruteForceLoop(benchmark::State& state) { runFacade(state, true); }
void BM_BruteForceNoLoop(benchmark::State& state) { runFacade(state, false); }

struct HostTet {
  vorx::narrow_phase::TetVertices vertices;
  float3 lo, hi;
};

std::vector<HostTet> hostTets(const TetMesh& mesh) {
  std::vector<HostTet> tets(mesh.tets.size());
  for (std::size_t t = 0; t < tets.size(); ++t) {
    for (int k = 0; k < 4; ++k) {
      const auto& p = mesh.vertices[mesh.tets[t][k]];
      tets[t].vertices.v[k] = make_float3(p.x(), p.y(), p.z());
    }
  }
  return tets;
}

/// The same work as the loop kernel, written as a plain OpenMP loop: gather,
/// box rejection, SAT, result writes and a pair counter.
void BM_OpenMPDoubleLoop(benchmark::State& state) {
  const Scene& s = scene(static_cast<int>(state.range(0)));
  // Vertex and index arrays as the device holds them.
  std::vector<float4> positionsA, positionsB;
  for (const auto& p : s.a.vertices) positionsA.push_back(make_float4(p.x(), p.y(), p.z(), 1.0f));
  for (const auto& p : s.b.vertices) positionsB.push_back(make_float4(p.x(), p.y(), p.z(), 1.0f));
  std::vector<uint4> indicesA, indicesB;
  for (const auto& t : s.a.tets) indicesA.push_back(make_uint4(t[0], t[1], t[2], t[3]));
  for (const auto& t : s.b.tets) indicesB.push_back(make_uint4(t[0], t[1], t[2], t[3]));
  std::vector<int> resultA(indicesA.size()), resultB(indicesB.size());
  // Gathers four vertices through the index array and takes their componentwise min and max as the
  // box. The inner loop calls it for every pair, so b is reloaded numA times. For n = 9 that is
  // 4,374 × 4,374, about 19.1 million loads and box tests per iteration.
  auto load = [](const std::vector<float4>& positions, const uint4& t) {
    HostTet tet;
    const unsigned idx[4] = {t.x, t.y, t.z, t.w};
    for (int k = 0; k < 4; ++k) tet.vertices.v[k] = make_float3(positions[idx[k]].x, positions[idx[k]].y, positions[idx[k]].z);
    tet.lo = tet.hi = tet.vertices.v[0];
    for (int k = 1; k < 4; ++k) {
      tet.lo = make_float3(std::min(tet.lo.x, tet.vertices.v[k].x), std::min(tet.lo.y, tet.vertices.v[k].y), std::min(tet.lo.z, tet.vertices.v[k].z));
      tet.hi = make_float3(std::max(tet.hi.x, tet.vertices.v[k].x), std::max(tet.hi.y, tet.vertices.v[k].y), std::max(tet.hi.z, tet.vertices.v[k].z));
    }
    return tet;
  };
  unsigned pairs = 0;
  for (auto _ : state) {
    // Resetting to -1 before each iteration marks tetrahedra with no hit. A tetrahedron with
    // several hits keeps the index written last.
    std::fill(resultA.begin(), resultA.end(), -1);
    std::fill(resultB.begin(), resultB.end(), -1);
    pairs = 0;
    const long numA = static_cast<long>(indicesA.size());
    const long numB = static_cast<long>(indicesB.size());
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : pairs)
    for (long i = 0; i < numA; ++i) {
      const HostTet a = load(positionsA, indicesA[i]);
      for (long j = 0; j < numB; ++j) {
        const HostTet b = load(positionsB, indicesB[j]);
        // The comparisons are strict, so boxes that only touch on a face still go on to the SAT.
        if (a.hi.x < b.lo.x || a.lo.x > b.hi.x || a.hi.y < b.lo.y || a.lo.y > b.hi.y || a.hi.z < b.lo.z ||
            a.lo.z > b.hi.z) {
          continue;
        }
        if (vorx::narrow_phase::satOverlap<vorx::narrow_phase::EdgeAxes::kAll>(a.vertices, b.vertices)) {
          ++pairs;
          resultA[i] = static_cast<int>(j);
          resultB[j] = static_cast<int>(i);
        }
      }
    }
    // Keeps the compiler from dropping the result writes as dead stores.
    benchmark::DoNotOptimize(resultA.data());
  }
  state.counters["pairs"] = pairs;
  state.counters["tetrahedra"] = static_cast<double>(indicesA.size());
}

// The argument is the grid size n. Real time is measured because the work runs on the GPU or on
// OpenMP threads, which the main thread's CPU time would not fully show.
BENCHMARK(BM_BruteForceLoop)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BruteForceNoLoop)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenMPDoubleLoop)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
