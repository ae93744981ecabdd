// One call of the C++ facade's grid detection (mode 5, SAT) on a TetGen mesh
// and a copy of it moved by a twentieth of its size along x: the C++ side of
// bench/python_call_overhead.py, which times the Python module's detect() on
// the same meshes and positions.
//
//   facade_call_bench --mesh <TetGen base> [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "utils/tetgen_loader.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace {

std::string g_mesh;

void facadeCall(benchmark::State& state) {
  std::vector<Eigen::Vector3f> positions;
  std::vector<vorx::Vector4u> tets;
  if (!vorx::utils::loadTetGenMesh(g_mesh + ".node", g_mesh + ".ele", positions, tets, false)) {
    state.SkipWithError("cannot read the mesh");
    return;
  }
  Eigen::Vector3f lo = positions.front(), hi = positions.front();
  for (const Eigen::Vector3f& p : positions) {
    lo = lo.cwiseMin(p);
    hi = hi.cwiseMax(p);
  }
  std::vector<Eigen::Vector3f> moved = positions;
  for (Eigen::Vector3f& p : moved) p.x() += 0.05f * (hi - lo).maxCoeff();
  std::vector<vorx::Vector4u> tetsB = tets;
  const auto vertices = static_cast<unsigned>(positions.size());
  const auto count = static_cast<unsigned>(tets.size());
  vorx::CollisionDetectionCuda facade;
  facade.setLog(nullptr);
  facade.init(vertices, tets.front().data(), count, vertices, tetsB.front().data(), count);
  for (auto _ : state) {
    facade.checkCollisionVORX(positions.front().data(), moved.front().data(), 0, false, 128, 5);
  }
  state.counters["tetrahedra"] = count;
}

BENCHMARK(facadeCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mesh") == 0 && i + 1 < argc) {
      g_mesh = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (g_mesh.empty()) {
    std::cerr << "usage: facade_call_bench --mesh <TetGen base> [benchmark options]\n";
    return 2;
  }
  vorx::CollisionDetectionCuda::initCudaGlobal();
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
