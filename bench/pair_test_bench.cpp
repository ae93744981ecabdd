// The pair test on the pairs a contact frame asks it about: two armadillos of
// 79,666 tetrahedra from the generated assets, posed as grid_bench poses its
// first frame, and every pair of tetrahedra whose boxes overlap, in the
// order a sweep along x meets them. One core: the SAT one pair at a time
// (as the grid's kernels call it), and a batch of pairs at a time
// (sat_lanes.cuh, as the scene's walk and the peers call it); and the
// contact and intersection volume of the colliding pairs. Counters give
// nanoseconds per pair and the share of pairs that collide.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tetgen_mesh.hpp"
#include "vorx_tetrahedron/narrow_phase/contact_lanes.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"

namespace {

using vorx::narrow_phase::TetVertices;
using vorx::testing::TetMesh;

constexpr const char* kMesh = "Armadillo_ftet_2";

/// The mesh turned about y by `turn`, moved by `shift` along x and bent, as
/// grid_bench poses its frames.
std::vector<float3> posed(const TetMesh& mesh, float shift, float turn, int frame) {
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  const float bend = 0.05f * std::sin(0.8f * static_cast<float>(frame));
  std::vector<float3> out;
  for (const Eigen::Vector3f& v : mesh.vertices) {
    out.push_back(make_float3(c * v.x() + s * v.z() + shift + bend * std::sin(2.0f * v.y()), v.y(),
                              -s * v.x() + c * v.z() + 0.5f * bend * std::cos(3.0f * v.y())));
  }
  return out;
}

struct Box {
  float3 lo, hi;
};

struct PairMix {
  std::vector<TetVertices> a, b;                 // canonical vertices
  std::vector<std::pair<int, int>> pairs;        // boxes overlap
  bool loaded = false;
};

std::vector<TetVertices> packed(const TetMesh& mesh, const std::vector<float3>& world, std::vector<Box>& boxes) {
  std::vector<TetVertices> out;
  for (const auto& t : mesh.tets) {
    TetVertices V{{world[t[0]], world[t[1]], world[t[2]], world[t[3]]}};
    Box box{V.v[0], V.v[0]};
    for (const float3& p : V.v) {
      box.lo = make_float3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
      box.hi = make_float3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
    boxes.push_back(box);
    out.push_back(vorx::narrow_phase::canonicalOrder(V));
  }
  return out;
}

const PairMix& pairMix() {
  static PairMix mix = [] {
    PairMix m;
    const std::string base = std::string(VORX_ASSET_DIR) + "/model/" + kMesh;
    if (!std::filesystem::exists(base + ".ele")) return m;
    const TetMesh mesh = vorx::testing::readTetGen(base);
    std::vector<Box> boxesA, boxesB;
    m.a = packed(mesh, posed(mesh, -0.35f, 1.5707964f, 0), boxesA);
    m.b = packed(mesh, posed(mesh, 0.35f, 3.1415927f, 3), boxesB);
    // A sweep along x over both meshes' boxes.
    std::vector<std::pair<float, int>> starts;  // (lo.x, index; B's from boxesA.size())
    for (std::size_t i = 0; i < boxesA.size(); ++i) starts.emplace_back(boxesA[i].lo.x, static_cast<int>(i));
    const int offset = static_cast<int>(boxesA.size());
    for (std::size_t j = 0; j < boxesB.size(); ++j) starts.emplace_back(boxesB[j].lo.x, offset + static_cast<int>(j));
    std::sort(starts.begin(), starts.end());
    const auto boxOf = [&](int k) { return k < offset ? boxesA[k] : boxesB[k - offset]; };
    for (std::size_t s = 0; s < starts.size(); ++s) {
      const Box p = boxOf(starts[s].second);
      for (std::size_t t = s + 1; t < starts.size() && starts[t].first <= p.hi.x; ++t) {
        const int u = starts[s].second, v = starts[t].second;
        if ((u < offset) == (v < offset)) continue;
        const Box q = boxOf(v);
        if (p.hi.y < q.lo.y || q.hi.y < p.lo.y || p.hi.z < q.lo.z || q.hi.z < p.lo.z) continue;
        m.pairs.emplace_back(std::min(u, v), std::max(u, v) - offset);
      }
    }
    m.loaded = true;
    return m;
  }();
  return mix;
}

/// The pair mix, or nullptr (the benchmark skipped) without the assets.
const PairMix* loadedMix(benchmark::State& state) {
  const PairMix& mix = pairMix();
  if (mix.loaded) return &mix;
  state.SkipWithError("no armadillo assets: run scripts/make_assets.sh");
  return nullptr;
}

/// The pairs of the mix that the SAT calls colliding.
std::vector<std::pair<int, int>> collidingPairs(const PairMix& mix) {
  std::vector<std::pair<int, int>> colliding;
  for (const auto& [i, j] : mix.pairs) {
    if (vorx::narrow_phase::satOverlapCanonical(mix.a[i], mix.b[j])) colliding.emplace_back(i, j);
  }
  return colliding;
}

void reportPerPair(benchmark::State& state, std::size_t pairsPerIteration) {
  const double pairs = static_cast<double>(pairsPerIteration);
  state.counters["pairs"] = pairs;
  state.counters["ns_per_pair"] =
      benchmark::Counter(pairs * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void report(benchmark::State& state, const PairMix& mix, long colliding) {
  reportPerPair(state, mix.pairs.size());
  state.counters["colliding"] = static_cast<double>(colliding) / static_cast<double>(mix.pairs.size());
}

void satOnePairAtATime(benchmark::State& state) {
  const PairMix* loaded = loadedMix(state);
  if (loaded == nullptr) return;
  const PairMix& mix = *loaded;
  long colliding = 0;
  for (auto _ : state) {
    colliding = 0;
    for (const auto& [i, j] : mix.pairs) colliding += vorx::narrow_phase::satOverlapCanonical(mix.a[i], mix.b[j]);
    benchmark::DoNotOptimize(colliding);
  }
  report(state, mix, colliding);
}

void satBatchOfPairs(benchmark::State& state) {
  const PairMix* loaded = loadedMix(state);
  if (loaded == nullptr) return;
  const PairMix& mix = *loaded;
  constexpr int kLanes = vorx::narrow_phase::kSatBatch;
  long colliding = 0;
  for (auto _ : state) {
    colliding = 0;
    for (std::size_t first = 0; first < mix.pairs.size(); first += kLanes) {
      const int count = static_cast<int>(std::min<std::size_t>(kLanes, mix.pairs.size() - first));
      const TetVertices* a[kLanes];
      const TetVertices* b[kLanes];
      for (int k = 0; k < count; ++k) {
        a[k] = &mix.a[mix.pairs[first + k].first];
        b[k] = &mix.b[mix.pairs[first + k].second];
      }
      bool hit[kLanes];
      vorx::narrow_phase::satOverlapCanonicalBatch(a, b, count, hit);
      for (int k = 0; k < count; ++k) colliding += hit[k];
    }
    benchmark::DoNotOptimize(colliding);
  }
  report(state, mix, colliding);
}

/// The contact (normal and depth) of every colliding pair of the mix, one
/// pair at a time (as a GPU computes it) and a batch at a time (as the
/// scene's host computes it: contact_lanes.cuh).
/// Calls test(a, b, count) on the colliding pairs, kContactBatch at a time.
template <typename Test>
void inBatches(const PairMix& mix, const std::vector<std::pair<int, int>>& colliding, Test&& test) {
  constexpr int kBatch = vorx::narrow_phase::kContactBatch;
  for (std::size_t first = 0; first < colliding.size(); first += kBatch) {
    const int count = static_cast<int>(std::min<std::size_t>(kBatch, colliding.size() - first));
    const TetVertices* a[kBatch];
    const TetVertices* b[kBatch];
    for (int k = 0; k < count; ++k) {
      a[k] = &mix.a[colliding[first + k].first];
      b[k] = &mix.b[colliding[first + k].second];
    }
    test(a, b, count);
  }
}

void contactOfCollidingPairs(benchmark::State& state) {
  const PairMix* loaded = loadedMix(state);
  if (loaded == nullptr) return;
  const PairMix& mix = *loaded;
  const std::vector<std::pair<int, int>> colliding = collidingPairs(mix);
  float sum = 0.0f;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      for (const auto& [i, j] : colliding) sum += vorx::narrow_phase::leastTranslationOrdered(mix.a[i], mix.b[j]).depth;
    } else {
      inBatches(mix, colliding, [&](const TetVertices* const* a, const TetVertices* const* b, int count) {
        vorx::narrow_phase::LeastTranslation out[vorx::narrow_phase::kContactBatch];
        vorx::narrow_phase::leastTranslationBatch(a, b, count, out);
        for (int k = 0; k < count; ++k) sum += out[k].depth;
      });
    }
    benchmark::DoNotOptimize(sum);
  }
  reportPerPair(state, colliding.size());
}

void volumeOfCollidingPairs(benchmark::State& state) {
  const PairMix* loaded = loadedMix(state);
  if (loaded == nullptr) return;
  const PairMix& mix = *loaded;
  const std::vector<std::pair<int, int>> colliding = collidingPairs(mix);
  float sum = 0.0f;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      for (const auto& [i, j] : colliding) sum += vorx::narrow_phase::intersectionVolumeOrdered(mix.a[i], mix.b[j]).volume;
    } else {
      inBatches(mix, colliding, [&](const TetVertices* const* a, const TetVertices* const* b, int count) {
        vorx::narrow_phase::IntersectionVolume out[vorx::narrow_phase::kContactBatch];
        vorx::narrow_phase::intersectionVolumeBatch(a, b, count, out);
        for (int k = 0; k < count; ++k) sum += out[k].volume;
      });
    }
    benchmark::DoNotOptimize(sum);
  }
  reportPerPair(state, colliding.size());
}

}  // namespace

BENCHMARK(volumeOfCollidingPairs)->ArgName("batch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(contactOfCollidingPairs)->ArgName("batch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(satOnePairAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK(satBatchOfPairs)->Unit(benchmark::kMillisecond);
