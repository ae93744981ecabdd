// Scenes of many deforming bodies, every colliding pair: vorx::Scene against
// Embree 3's rtcCollide (one user geometry per body, the scene against
// itself, rebuilt at low quality every frame) and CGAL's
// box_self_intersection_d over all tetrahedra with the body filter, each
// followed by the same SAT on vertices packed in canonical order once per
// frame, a batch of pairs at a time as the scene runs it, in parallel. Every peer must find the scene's pair
// count on every frame, or the benchmark fails.
//
//   build/cpu/bench/scene_bench --benchmark_filter=bodies:64
//
// Bodies: jittered lattices of 8^3 boxes (3,072 tetrahedra), at random scales
// from 0.5 to 2, in clusters of eight whose bodies touch most of the others
// of their cluster; they sway from frame to frame.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "graded_lattice.hpp"
#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"
#include "vorx_tetrahedron/scene.hpp"

#ifdef QUORVEL_SCENE_BENCH_WITH_EMBREE
#include <embree3/rtcore.h>
#endif
#ifdef QUORVEL_SCENE_BENCH_WITH_CGAL
#include <CGAL/box_intersection_d.h>
#ifdef CGAL_LINKED_WITH_TBB
#include <tbb/enumerable_thread_specific.h>
#endif
#endif

namespace {

using vorx::narrow_phase::TetVertices;

constexpr int kFrames = 4;

struct Body {
  std::vector<std::int32_t> tets;
  std::vector<float> rest;
  std::vector<float> positions;
  float phase;
};

struct Packed {
  std::vector<Body> bodies;
  std::vector<int> firstTet;  // per body, global tetrahedron numbering
  int numTets = 0;
};

Packed packedBodies(int count) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Packed scene;
  // Clusters of eight bodies (2 x 2 x 2, centres a unit apart, jittered by a
  // tenth), four units apart: every body touches most of the other seven of
  // its cluster whatever the body count, so that time per body compares
  // across counts at the same packing.
  const int clusters = (count + 7) / 8;
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(clusters))));
  for (int b = 0; b < count; ++b) {
    vorx::testing::GradedLatticeShape shape;
    shape.boxes[0] = shape.boxes[1] = shape.boxes[2] = 8;
    shape.jitter = 0.2;
    // Each cluster holds the scales 0.5 to 2 (evenly in log), in its own order.
    const int c = b / 8;
    shape.size = 0.5 * std::pow(4.0, ((b + 3 * c) % 8 + unit(rng)) / 8.0);
    const int cluster[3] = {c % side, (c / side) % side, c / (side * side)};
    const int place[3] = {b & 1, (b >> 1) & 1, (b >> 2) & 1};
    for (int k = 0; k < 3; ++k) {
      shape.origin[k] = 4.0 * cluster[k] + place[k] + 0.2 * unit(rng) - 0.1 - 0.5 * shape.size;
    }
    const vorx::testing::FlatMesh mesh = vorx::testing::gradedLattice(shape, rng);
    Body body{std::vector<std::int32_t>(mesh.indices.begin(), mesh.indices.end()), mesh.positions, mesh.positions,
              6.28f * unit(rng)};
    scene.firstTet.push_back(scene.numTets);
    scene.numTets += static_cast<int>(body.tets.size() / 4);
    scene.bodies.push_back(std::move(body));
  }
  return scene;
}

/// Frame f's positions: every body sways by a tenth of a unit.
void moveToFrame(Packed& scene, int frame) {
  for (Body& body : scene.bodies) {
    const float dx = 0.1f * std::sin(0.7f * frame + body.phase);
    const float dz = 0.1f * std::cos(0.5f * frame + body.phase);
    for (std::size_t i = 0; i < body.rest.size(); i += 3) {
      body.positions[i] = body.rest[i] + dx * (1.0f + 0.2f * body.rest[i + 2]);
      body.positions[i + 1] = body.rest[i + 1];
      body.positions[i + 2] = body.rest[i + 2] + dz;
    }
  }
}

void addTimings(benchmark::State& state, const Packed& scene, std::size_t pairs) {
  state.counters["bodies"] = static_cast<double>(scene.bodies.size());
  state.counters["tetrahedra"] = scene.numTets;
  state.counters["pairs"] = static_cast<double>(pairs);
  // Iterations run kFrames frames: time per frame and body, in milliseconds.
  state.counters["frame_ms_per_body"] = benchmark::Counter(
      kFrames * static_cast<double>(scene.bodies.size()) * 1e-3,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// Every body's positions of this frame into the detector.
void setPositions(vorx::Scene& detector, const Packed& scene) {
  for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
    detector.setPositions(static_cast<vorx::BodyId>(b), scene.bodies[b].positions);
  }
}

/// Runs perFrame(f) for the kFrames frames of every benchmark iteration; the
/// bodies move to the frame outside the timing. The frames play once before
/// the timing for every side alike: a simulation runs frame after frame, and
/// a first frame's allocations and first touches of memory are not what a
/// frame costs (at 256 bodies an iteration is a single pass, which would
/// otherwise carry them).
template <typename PerFrame>
void playFrames(benchmark::State& state, Packed& scene, PerFrame&& perFrame) {
  for (int f = 0; f < kFrames; ++f) {
    moveToFrame(scene, f);
    perFrame(f);
  }
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      state.PauseTiming();
      moveToFrame(scene, f);
      state.ResumeTiming();
      perFrame(f);
    }
  }
}

/// The scene's pair counts per frame, which every peer must match.
std::vector<std::size_t> sceneCounts(Packed& scene) {
  vorx::Scene detector;
  for (const Body& body : scene.bodies) detector.addBody(body.tets, body.rest.size() / 3);
  std::vector<std::size_t> counts;
  for (int frame = 0; frame < kFrames; ++frame) {
    moveToFrame(scene, frame);
    setPositions(detector, scene);
    counts.push_back(detector.detect().size());
  }
  return counts;
}

void sceneFrames(benchmark::State& state) {
  Packed scene = packedBodies(static_cast<int>(state.range(0)));
  vorx::Scene detector;
  for (const Body& body : scene.bodies) detector.addBody(body.tets, body.rest.size() / 3);
  vorx::DetectOptions options;
  options.detail = static_cast<vorx::ContactDetail>(state.range(1));
  std::size_t pairs = 0;
  std::vector<vorx::SceneStats> played;
  playFrames(state, scene, [&](int) {
    setPositions(detector, scene);
    pairs = detector.detect(options).size();
    played.push_back(detector.stats());
  });
  // The phases of the timed frames, the last ones played.
  const std::size_t timed = static_cast<std::size_t>(state.iterations()) * kFrames;
  double upload = 0.0, table = 0.0, walk = 0.0, results = 0.0, candidates = 0.0;
  for (std::size_t f = played.size() - timed; f < played.size(); ++f) {
    upload += played[f].uploadMilliseconds;
    table += played[f].tableMilliseconds;
    walk += played[f].walkMilliseconds;
    results += played[f].resultsMilliseconds;
    candidates += static_cast<double>(played[f].candidatePairs);
  }
  const double frames = static_cast<double>(timed);
  state.counters["upload_ms"] = upload / frames;
  state.counters["table_ms"] = table / frames;
  state.counters["walk_ms"] = walk / frames;
  state.counters["results_ms"] = results / frames;
  state.counters["candidates"] = candidates / frames;
  addTimings(state, scene, pairs);
}

// ---------------------------------------------------------------------------
// The peers' shared part: boxes and canonical vertices once per frame, then
// the SAT over their candidate pairs in parallel.

struct TetBox {
  float lo[3], hi[3];
};

struct PeerFrame {
  std::vector<TetBox> boxes;            // global numbering
  std::vector<TetVertices> canonical;   // global numbering
  std::vector<int> bodyOf;
};

void prepare(const Packed& scene, PeerFrame& frame) {
  frame.boxes.resize(scene.numTets);
  frame.canonical.resize(scene.numTets);
  frame.bodyOf.resize(scene.numTets);
#pragma omp parallel for schedule(dynamic, 1)
  for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
    const Body& body = scene.bodies[b];
    for (std::size_t t = 0; t < body.tets.size() / 4; ++t) {
      TetVertices V;
      TetBox box{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
      for (int k = 0; k < 4; ++k) {
        const float* p = &body.positions[3 * static_cast<std::size_t>(body.tets[4 * t + k])];
        V.v[k] = make_float3(p[0], p[1], p[2]);
        for (int a = 0; a < 3; ++a) {
          box.lo[a] = std::min(box.lo[a], p[a]);
          box.hi[a] = std::max(box.hi[a], p[a]);
        }
      }
      const std::size_t g = scene.firstTet[b] + t;
      frame.boxes[g] = box;
      frame.canonical[g] = vorx::narrow_phase::canonicalOrder(V);
      frame.bodyOf[g] = static_cast<int>(b);
    }
  }
}

/// The SAT on every candidate, a batch at a time as the scene runs it
/// (sat_lanes.cuh), each with its lesser tetrahedron first.
std::size_t collidingPairs(const PeerFrame& frame, const std::vector<std::pair<int, int>>& candidates) {
  constexpr long kLanes = vorx::narrow_phase::kSatBatch;
  const long groups = (static_cast<long>(candidates.size()) + kLanes - 1) / kLanes;
  std::size_t colliding = 0;
#pragma omp parallel for reduction(+ : colliding) schedule(dynamic, 128)
  for (long group = 0; group < groups; ++group) {
    const long first = group * kLanes;
    const int count = static_cast<int>(std::min<long>(kLanes, static_cast<long>(candidates.size()) - first));
    const TetVertices* a[kLanes];
    const TetVertices* b[kLanes];
    for (int k = 0; k < count; ++k) {
      const auto& [p, q] = candidates[first + k];
      a[k] = &frame.canonical[std::min(p, q)];
      b[k] = &frame.canonical[std::max(p, q)];
    }
    bool hit[kLanes];
    vorx::narrow_phase::satOverlapCanonicalBatch(a, b, count, hit);
    for (int k = 0; k < count; ++k) colliding += hit[k];
  }
  return colliding;
}

void checkCount(std::size_t got, std::size_t expected, benchmark::State& state) {
  if (got == expected) return;
  static std::string message;  // SkipWithError keeps the pointer
  message = "the peer found " + std::to_string(got) + " pairs where the scene found " + std::to_string(expected);
  state.SkipWithError(message.c_str());
}

#ifdef QUORVEL_SCENE_BENCH_WITH_EMBREE
struct EmbreeSink {
  const std::vector<int>* firstTet;
  std::vector<std::pair<int, int>> pairs;
  std::mutex lock;  // Embree reports from several threads
};

void boundsOf(const RTCBoundsFunctionArguments* args) {
  const auto* boxes = static_cast<const TetBox*>(args->geometryUserPtr);
  const TetBox& box = boxes[args->primID];
  *args->bounds_o = RTCBounds{box.lo[0], box.lo[1], box.lo[2], 0.0f, box.hi[0], box.hi[1], box.hi[2], 0.0f};
}

/// Pairs of different bodies, in global numbering; the scene against itself
/// reports each such pair once per order, and the lesser body's side keeps it.
void collectEmbree(void* user, RTCCollision* hits, unsigned count) {
  auto* sink = static_cast<EmbreeSink*>(user);
  const std::vector<int>& first = *sink->firstTet;
  std::vector<std::pair<int, int>> batch;
  batch.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    if (hits[i].geomID0 >= hits[i].geomID1) continue;
    batch.emplace_back(first[hits[i].geomID0] + static_cast<int>(hits[i].primID0),
                       first[hits[i].geomID1] + static_cast<int>(hits[i].primID1));
  }
  const std::lock_guard<std::mutex> guard(sink->lock);
  sink->pairs.insert(sink->pairs.end(), batch.begin(), batch.end());
}

void embreeFrames(benchmark::State& state) {
  Packed scene = packedBodies(static_cast<int>(state.range(0)));
  const std::vector<std::size_t> expected = sceneCounts(scene);
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene rtc = rtcNewScene(device);
  rtcSetSceneFlags(rtc, RTC_SCENE_FLAG_DYNAMIC);
  rtcSetSceneBuildQuality(rtc, RTC_BUILD_QUALITY_LOW);
  PeerFrame frame;
  prepare(scene, frame);
  for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_LOW);
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(scene.bodies[b].tets.size() / 4));
    rtcSetGeometryBoundsFunction(geometry, boundsOf, nullptr);
    rtcAttachGeometryByID(rtc, geometry, static_cast<unsigned>(b));
    rtcReleaseGeometry(geometry);
  }
  EmbreeSink sink;
  sink.firstTet = &scene.firstTet;
  std::size_t pairs = 0;
  playFrames(state, scene, [&](int f) {
    prepare(scene, frame);
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
      RTCGeometry geometry = rtcGetGeometry(rtc, static_cast<unsigned>(b));
      rtcSetGeometryUserData(geometry, frame.boxes.data() + scene.firstTet[b]);
      rtcCommitGeometry(geometry);
    }
    rtcCommitScene(rtc);
    sink.pairs.clear();
    rtcCollide(rtc, rtc, collectEmbree, &sink);
    pairs = collidingPairs(frame, sink.pairs);
    checkCount(pairs, expected[f], state);
  });
  rtcReleaseScene(rtc);
  rtcReleaseDevice(device);
  addTimings(state, scene, pairs);
}
BENCHMARK(embreeFrames)->Arg(16)->Arg(64)->Arg(256)->ArgName("bodies")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef QUORVEL_SCENE_BENCH_WITH_CGAL
using CgalBox = CGAL::Box_intersection_d::Box_with_info_d<float, 3, int>;

/// Candidate pairs of different bodies, each kept in the list of the worker
/// that found it: one list for the sequential version, one per TBB worker
/// for the parallel one.
class CgalCandidates {
 public:
  void clear() {
#ifdef CGAL_LINKED_WITH_TBB
    for (auto& list : m_perWorker) list.clear();
#endif
    m_all.clear();
  }
  template <typename ConcurrencyTag>
  std::vector<std::pair<int, int>>& listOfThisWorker() {
#ifdef CGAL_LINKED_WITH_TBB
    if constexpr (std::is_same<ConcurrencyTag, CGAL::Parallel_tag>::value) return m_perWorker.local();
#endif
    return m_all;
  }
  const std::vector<std::pair<int, int>>& joined() {
#ifdef CGAL_LINKED_WITH_TBB
    for (const auto& list : m_perWorker) m_all.insert(m_all.end(), list.begin(), list.end());
#endif
    return m_all;
  }

 private:
  std::vector<std::pair<int, int>> m_all;
#ifdef CGAL_LINKED_WITH_TBB
  tbb::enumerable_thread_specific<std::vector<std::pair<int, int>>> m_perWorker;
#endif
};

/// CGAL's box_self_intersection_d over every tetrahedron of the scene,
/// sequential or in parallel (ConcurrencyTag), with the body filter in its
/// callback.
template <typename ConcurrencyTag>
void cgalFramesWith(benchmark::State& state) {
  Packed scene = packedBodies(static_cast<int>(state.range(0)));
  const std::vector<std::size_t> expected = sceneCounts(scene);
  PeerFrame frame;
  std::vector<CgalBox> boxes;
  CgalCandidates candidates;
  std::size_t pairs = 0;
  playFrames(state, scene, [&](int f) {
    prepare(scene, frame);
    boxes.clear();
    for (int g = 0; g < scene.numTets; ++g) {
      TetBox box = frame.boxes[g];
      boxes.emplace_back(box.lo, box.hi, g);
    }
    candidates.clear();
    // Cutoff 10,000 as in quorvel-bench: CGAL's default of 10 is several times slower.
    CGAL::box_self_intersection_d<ConcurrencyTag>(
        boxes.begin(), boxes.end(),
        [&](const CgalBox& a, const CgalBox& b) {
          if (frame.bodyOf[a.info()] == frame.bodyOf[b.info()]) return;
          candidates.listOfThisWorker<ConcurrencyTag>().emplace_back(a.info(), b.info());
        },
        std::ptrdiff_t{10000});
    pairs = collidingPairs(frame, candidates.joined());
    checkCount(pairs, expected[f], state);
  });
  addTimings(state, scene, pairs);
}

void cgalFrames(benchmark::State& state) { cgalFramesWith<CGAL::Sequential_tag>(state); }
BENCHMARK(cgalFrames)->Arg(16)->Arg(64)->Arg(256)->ArgName("bodies")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef CGAL_LINKED_WITH_TBB
void cgalParallelFrames(benchmark::State& state) { cgalFramesWith<CGAL::Parallel_tag>(state); }
BENCHMARK(cgalParallelFrames)->Arg(16)->Arg(64)->Arg(256)->ArgName("bodies")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
#endif

}  // namespace

BENCHMARK(sceneFrames)
    ->ArgsProduct({{16, 64, 256}, {0}})
    ->ArgNames({"bodies", "detail"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sceneFrames)->Args({64, 1})->Args({64, 2})->ArgNames({"bodies", "detail"})->Unit(benchmark::kMillisecond)->UseRealTime();
