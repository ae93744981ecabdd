// Parse rate of the TetGen reader on a mesh of a million tetrahedra written
// the way TetGen writes it (about 50 MB of text).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "utils/tetgen_loader.hpp"

namespace {

constexpr std::size_t kTetrahedra = 1000000;
constexpr std::size_t kVertices = kTetrahedra / 5;

struct MeshFiles {
  std::string node;
  std::string ele;
  std::size_t bytes = 0;
};

const MeshFiles& meshFiles() {
  static const MeshFiles files = [] {
    MeshFiles f;
    const auto dir = std::filesystem::temp_directory_path() / "quorvel_loader_bench";
    std::filesystem::create_directories(dir);
    f.node = (dir / "mesh.node").string();
    f.ele = (dir / "mesh.ele").string();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::uniform_int_distribution<unsigned> vertex(0, kVertices - 1);
    char line[160];
    {
      std::ofstream node(f.node);
      node << kVertices << "  3  0  0\n";
      for (std::size_t i = 0; i < kVertices; ++i) {
        std::snprintf(line, sizeof line, "%zu    %.17g  %.17g  %.17g\n", i, coordinate(random), coordinate(random),
                      coordinate(random));
        node << line;
      }
    }
    {
      std::ofstream ele(f.ele);
      ele << kTetrahedra << "  4  0\n";
      for (std::size_t t = 0; t < kTetrahedra; ++t) {
        std::snprintf(line, sizeof line, "%zu    %u  %u  %u  %u\n", t, vertex(random), vertex(random), vertex(random),
                      vertex(random));
        ele << line;
      }
    }
    f.bytes = std::filesystem::file_size(f.node) + std::filesystem::file_size(f.ele);
    return f;
  }();
  return files;
}

void BM_LoadTetGenMesh(benchmark::State& state) {
  const MeshFiles& files = meshFiles();
  for (auto _ : state) {
    std::vector<Eigen::Vector3f> positions;
    std::vector<vorx::Vector4u> tets;
    if (!vorx::utils::loadTetGenMesh(files.node, files.ele, positions, tets, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(tets.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes));
  state.counters["tetrahedra"] = kTetrahedra;
}
BENCHMARK(BM_LoadTetGenMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
