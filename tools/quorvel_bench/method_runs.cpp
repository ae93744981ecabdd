/*
 * Runs one detection method over every frame of a scene and records the result in a MethodRun. A
 * MethodRun holds a benchmark header, the column list, one timing row per frame and pass, a
 * signature per frame, and at most five fault texts. runLibraryMethod drives a CollisionQuery,
 * runSceneMethod a Scene detector, and runPeerMethod a PeerPipeline. Each first answers frame 0
 * once to fill firstQuery, then hands a per-frame lambda to playFrames, which repeats all frames
 * runs times and compares each later pass to the first. Every frame's reported partners go through
 * checkPartners against the CPU SAT, and referenceSelfPairs gives main the CPU count of self
 * pairs.
 */
#include "method_runs.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "logic/collision_query.hpp"
#include "peers/peer_pipeline.hpp"
#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"
#include "vorx_tetrahedron/scene.hpp"

namespace vorx::bench {

namespace {

using demo::Column;

// These are the 64-bit FNV-1a offset basis and prime. mix folds in a whole 64-bit value per step,
// xor then multiply, rather than one byte at a time.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t mix(std::uint64_t digest, std::uint64_t value) { return (digest ^ value) * kFnvPrime; }

demo::BenchmarkHeader headerOf(const BenchScene& scene, int runs) {
  demo::BenchmarkHeader header;
  header.sceneName = scene.name;
  header.frameCount = static_cast<int>(scene.framesA.size());
  header.runsPerFrame = runs;
  header.tetsA = scene.tetsA.size();
  header.tetsB = scene.tetsB.size();
  header.verticesA = scene.numVerticesA;
  header.verticesB = scene.numVerticesB;
  return header;
}

// A grid method with block size 256 reads "<method> (<hashing>, 256 threads/block)". Non-grid
// methods other than cpu leave out the hashing part.
std::string libraryLabel(const demo::BenchmarkSettings& settings) {
  if (settings.method == demo::kMethodCpu) return "cpu";
  std::string details = std::to_string(settings.blockSize) + " threads/block";
  if (demo::isGridMethod(settings.method)) {
    details = demo::hashingKey(settings.method, settings.hashingAlgorithm) + ", " + details;
  }
  return demo::methodKey(settings.method) + " (" + details + ")";
}

/// Silences what the library prints on standard output (the grid's sizing
/// and histograms, the CPU reference's test name) while it lives.
class MutedLibraryOutput {
 public:
  explicit MutedLibraryOutput(bool mute) : m_mute(mute) {
    // While failbit is set, every write to std::cout is dropped, the bench's own included, until
    // clear in the destructor resets the stream state.
    if (m_mute) std::cout.setstate(std::ios::failbit);
  }
  ~MutedLibraryOutput() {
    if (m_mute) std::cout.clear();
  }
  MutedLibraryOutput(const MutedLibraryOutput&) = delete;
  MutedLibraryOutput& operator=(const MutedLibraryOutput&) = delete;

 private:
  bool m_mute;
};

/// Plays every frame `runs` times; `query(frame)` answers one frame and
/// returns its recorded row and signature. Every pass is held to the first.
template <typename Query>
void playFrames(MethodRun& run, int frames, int runs, const Progress& progress, Query&& query) {
  // Rows are stored by frame and pass, so the recording is sized for frames × columns × runs
  // before any query runs.
  run.recording = demo::BenchmarkRecording(frames, static_cast<int>(run.columns.size()), runs);
  run.signatures.resize(frames);
  // The loop is pass-major: every frame is answered once before any frame is repeated, so a
  // frame's repeats never run back to back.
  for (int pass = 0; pass < runs; ++pass) {
    for (int frame = 0; frame < frames; ++frame) {
      FrameSignature signature;
      run.recording.record(frame, pass, query(frame, signature));
      // Only the first pass's signature is stored; later passes are compared to it and then
      // discarded.
      if (pass == 0) {
        run.signatures[frame] = signature;
      } else if (!(signature == run.signatures[frame])) {
        addFault(run, "pass " + std::to_string(pass + 1) + " of frame " + std::to_string(frame) +
                          " answers differently from the first pass");
      }
      // done counts across passes: with 24 frames and 3 runs, pass 1 frame 5 reports 30/72.
      progress(pass * frames + frame + 1, runs * frames);
    }
  }
}

/// The CPU reference's decision on tetrahedron a of A and b of B, for the
/// SAT family (0 SAT, 1 SAT-MTV, which decides as the SAT does, 8 SAT on
/// face axes).
bool referenceOverlap(const Positions& worldA, const Vector4u& a, const Positions& worldB, const Vector4u& b,
                      int overlapTest) {
  const Eigen::Vector3f* va[4] = {&worldA[a[0]], &worldA[a[1]], &worldA[a[2]], &worldA[a[3]]};
  const Eigen::Vector3f* vb[4] = {&worldB[b[0]], &worldB[b[1]], &worldB[b[2]], &worldB[b[3]]};
  // Test 8 takes the face-axes variant. Every other value, 1 included, takes the full SAT.
  return overlapTest == 8 ? ground_truth::checkCollisionSATNoEdges(va, vb) : ground_truth::checkCollisionSAT(va, vb);
}

/// Holds every partner a method reports on a frame to the CPU reference:
/// each must collide with the tetrahedron that names it. GJK's partners are
/// not held to it (the reference's GJK is libccd's, whose decisions on
/// touching pairs differ from ours). The partners are in the other mesh,
/// with self-collisions too: those are counted, not reported per tetrahedron.
void checkPartners(MethodRun& run, const BenchScene& scene, int frame, int overlapTest,
                   const std::vector<int>& answersA, const std::vector<int>& answersB) {
  if (overlapTest == 2) return;
  const Positions& worldA = scene.framesA[frame];
  const Positions& worldB = scene.framesB[frame];
  // `own`'s tetrahedron t names `partners[t]` of the other mesh.
  const auto check = [&](const char* own, const std::vector<int>& partners, bool ofA) {
    for (std::size_t t = 0; t < partners.size(); ++t) {
      const int u = partners[t];
      // A negative entry means the tetrahedron reported no partner.
      if (u < 0) continue;
      // B's answers are indexed by B's tetrahedron, so the indices are swapped back to pass A's
      // tetrahedron first, as referenceOverlap expects.
      const std::size_t a = ofA ? t : static_cast<std::size_t>(u);
      const std::size_t b = ofA ? static_cast<std::size_t>(u) : t;
      if (referenceOverlap(worldA, scene.tetsA[a], worldB, scene.tetsB[b], overlapTest)) continue;
      addFault(run, "frame " + std::to_string(frame) + ": " + own + "'s tetrahedron " + std::to_string(t) +
                        " and its partner " + std::to_string(u) + " do not collide by the CPU reference");
    }
  };
  check("A", answersA, true);
  check("B", answersB, false);
}

}  // namespace

void addFault(MethodRun& run, const std::string& text) {
  constexpr int kFaultsKept = 5;
  // faultCount keeps the full number of calls, while only the first five texts are stored.
  if (run.faultCount++ < kFaultsKept) run.faults.push_back(text);
}

bool FrameSignature::operator==(const FrameSignature& other) const {
  // -1 marks a count that a method does not keep. Such a count is compared only when both sides
  // have it, so a method without pair counts can still equal one with them.
  const bool pairsComparable = pairs >= 0 && other.pairs >= 0;
  const bool selfComparable = selfPairsA >= 0 && other.selfPairsA >= 0;
  // The colliding counts and the digest are always compared.
  return collidingA == other.collidingA && collidingB == other.collidingB && digest == other.digest &&
         (!pairsComparable || pairs == other.pairs) &&
         (!selfComparable || (selfPairsA == other.selfPairsA && selfPairsB == other.selfPairsB));
}

FrameSignature signatureOf(const std::vector<int>& answersA, const std::vector<int>& answersB, long pairs) {
  FrameSignature signature;
  signature.pairs = pairs;
  // Only which indices collide enters the digest, not the partner named, so methods that pick
  // different partners for the same tetrahedron still agree.
  signature.digest = kFnvOffset;
  for (std::size_t i = 0; i < answersA.size(); ++i) {
    if (answersA[i] == -1) continue;
    ++signature.collidingA;
    signature.digest = mix(signature.digest, i);
  }
  // The separator keeps A and B apart: A colliding at {1} with B empty digests differently from A
  // empty with B at {1}.
  signature.digest = mix(signature.digest, ~0ull);
  for (std::size_t i = 0; i < answersB.size(); ++i) {
    if (answersB[i] == -1) continue;
    ++signature.collidingB;
    signature.digest = mix(signature.digest, i);
  }
  return signature;
}

MethodRun runLibraryMethod(const BenchScene& scene, const LibraryMethod& method, int runs, bool libraryOutput,
                           const Progress& progress) {
  const demo::BenchmarkSettings& settings = method.settings;
  // The sorted-cell layout is honoured only for grid methods; a non-grid method is never labelled
  // sorted.
  const bool sorted = demo::isGridMethod(settings.method) && method.layout == GridLayout::kSortedCells;
  // The mute is constructed before the query, so the library's setup output is silenced too. It is
  // lifted when the function returns.
  const MutedLibraryOutput muted(!libraryOutput);
  MethodRun run;
  run.label = sorted ? demo::methodKey(settings.method) + " (sorted cells)" : libraryLabel(settings);
  run.header = headerOf(scene, runs);
  run.header.methodKey = settings.method == demo::kMethodCpu ? "cpu" : demo::methodKey(settings.method);
  run.header.blockSize = settings.blockSize;
  run.header.overlapTestKey = demo::overlapTestKey(settings.overlapTest);
  run.header.selfCollisions = settings.selfCollisions;
  run.header.hashingKey = sorted ? "sorted-cells" : demo::hashingKey(settings.method, settings.hashingAlgorithm);
  // Sorted cells use no block size, so 0 is stored in the header instead of the one the method was
  // run with.
  if (sorted) run.header.blockSize = 0;
  run.columns = demo::benchmarkColumnIds(settings.method, settings.selfCollisions);
  for (Column column : run.columns) run.header.columns.push_back(demo::columnName(column));

  demo::CollisionQuery query(scene.numVerticesA, scene.tetsA, scene.numVerticesB, scene.tetsB);
  query.setHashingAlgorithm(settings.hashingAlgorithm);
  query.setGridLayout(method.layout);
  // Frame 0 is answered once outside the recorded passes, and its host time is kept as firstQuery.
  run.firstQuery = query.run(settings, scene.framesA[0], scene.framesB[0]).hostTime;
  // This is read after the first query, once the grid's global data has been computed.
  if (demo::isGridMethod(settings.method)) run.header.computeGlobalDataTime = query.facade().timeComputeGlobalData;

  // The CPU reference and the grid's walk without a pair list count no pairs.
  const bool countsPairs = settings.method != demo::kMethodCpu && settings.method != demo::kMethodVorxNoPairs;
  // Only methods that count pairs record self pairs. The rest keep -1, which checkSelfPairs skips.
  const bool countsSelfPairs = settings.selfCollisions && countsPairs;
  playFrames(run, static_cast<int>(scene.framesA.size()), runs, progress, [&](int frame, FrameSignature& signature) {
    const demo::QueryResult result = query.run(settings, scene.framesA[frame], scene.framesB[frame]);
    signature = signatureOf(*result.answersA, *result.answersB, countsPairs ? query.facade().numCollisionPairs : -1);
    if (countsSelfPairs) {
      signature.selfPairsA = query.facade().numSelfColPairsA;
      signature.selfPairsB = query.facade().numSelfColPairsB;
    }
    // Partners are checked on every pass, so one frame can add a fault once per pass.
    checkPartners(run, scene, frame, settings.overlapTest, *result.answersA, *result.answersB);
    return query.benchmarkRow(settings, result);
  });
  return run;
}

MethodRun runSceneMethod(const BenchScene& scene, int overlapTest, bool selfCollisions, int runs,
                         const Progress& progress) {
  MethodRun run;
  run.label = "scene-pairs";
  run.header = headerOf(scene, runs);
  run.header.methodKey = "scene-pairs";
  run.header.blockSize = 0;
  run.header.overlapTestKey = demo::overlapTestKey(overlapTest);
  run.header.selfCollisions = selfCollisions;
  run.header.hashingKey = "sorted-cells";
  // Boxes and the table / the walk with the pair test / the pairs' sort and copy.
  run.columns = {Column::kHostTime,   Column::kDeviceTime,    Column::kBBoxTime,
                 Column::kFindPairsTime, Column::kCollisionTime, Column::kCollidingA,
                 Column::kCollidingB, Column::kPotentialPairs, Column::kCollisionPairs};
  for (Column column : run.columns) run.header.columns.push_back(demo::columnName(column));

  // addBody receives the indices flattened to int32, four per tetrahedron: {0,1,2,3},{1,2,3,4}
  // becomes 0 1 2 3 1 2 3 4.
  const auto flat = [](const Tetrahedra& tets) {
    std::vector<std::int32_t> out;
    out.reserve(4 * tets.size());
    for (const Vector4u& t : tets) {
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::int32_t>(t[k]));
    }
    return out;
  };
  // setPositions gets the first vertex's float pointer and a vertex count, which reads correctly
  // only if each Vector3f is three packed floats.
  static_assert(sizeof(Eigen::Vector3f) == 3 * sizeof(float), "positions read as three floats per vertex");
  Scene detector;
  const BodyId a = detector.addBody(flat(scene.tetsA), scene.numVerticesA);
  const BodyId b = detector.addBody(flat(scene.tetsB), scene.numVerticesB);
  DetectOptions options;
  options.test = static_cast<PairTest>(overlapTest);
  options.selfCollision = selfCollisions ? SelfCollision::kAll : SelfCollision::kOff;
  const auto detect = [&](int frame) {
    detector.setPositions(a, scene.framesA[frame].data()->data(), scene.framesA[frame].size());
    detector.setPositions(b, scene.framesB[frame].data()->data(), scene.framesB[frame].size());
    return detector.detect(options);
  };
  // This warm-up detection on frame 0 supplies firstQuery from the detector's own timing.
  detect(0);
  run.firstQuery = static_cast<float>(detector.stats().milliseconds);
  std::vector<int> answersA, answersB;
  playFrames(run, static_cast<int>(scene.framesA.size()), runs, progress, [&](int frame, FrameSignature& signature) {
    // The host time wraps the whole detect, position uploads included, while stats.milliseconds is
    // the detector's own figure.
    const auto started = std::chrono::steady_clock::now();
    const ContactView contacts = detect(frame);
    const float hostTime = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The answers are reset to -1, the no-partner marker that signatureOf and checkPartners read.
    // The vectors live outside the lambda so their storage is reused.
    answersA.assign(scene.tetsA.size(), -1);
    answersB.assign(scene.tetsB.size(), -1);
    long between = 0, selfA = 0, selfB = 0;
    for (const BodyTetPair& p : contacts.pairs) {
      if (p.bodyA != p.bodyB) {
        ++between;
        // A tetrahedron with several partners keeps the last pair listed; only whether it collides
        // enters the signature.
        answersA[p.tetA] = p.tetB;
        answersB[p.tetB] = p.tetA;
      } else {
        // Self pairs are counted for the body they belong to and are never stored as partners.
        ++(p.bodyA == a ? selfA : selfB);
      }
    }
    signature = signatureOf(answersA, answersB, between);
    if (selfCollisions) {
      signature.selfPairsA = selfA;
      signature.selfPairsB = selfB;
    }
    checkPartners(run, scene, frame, overlapTest, answersA, answersB);
    const SceneStats& stats = detector.stats();
    const auto count = [](double value) { return static_cast<float>(value); };
    // The nine values follow run.columns above. The bounding-box column sums the upload and table
    // times.
    return std::vector<float>{hostTime,
                              count(stats.milliseconds),
                              count(stats.uploadMilliseconds + stats.tableMilliseconds),
                              count(stats.walkMilliseconds),
                              count(stats.resultsMilliseconds),
                              count(signature.collidingA),
                              count(signature.collidingB),
                              count(static_cast<double>(stats.candidatePairs)),
                              count(static_cast<double>(between))};
  });
  return run;
}

MethodRun runPeerMethod(const BenchScene& scene, BoxPeer& peer, int runs, int threads, bool skipKnownPairs,
                        const Progress& progress) {
  MethodRun run;
  const std::string key = peer.key() + (skipKnownPairs ? kSkipSuffix : "");
  // For example "<key> (8 threads)", or "(1 thread)" when only one thread is used.
  run.label = key + " (" + std::to_string(threads) + (threads == 1 ? " thread)" : " threads)");
  run.isPeer = true;
  run.header = headerOf(scene, runs);
  run.header.methodKey = key;
  run.header.blockSize = 0;
  // Peers run only overlap test 0, which runPeers enforces before calling.
  run.header.overlapTestKey = demo::overlapTestKey(0);
  run.header.hashingKey = "none";
  // The skipping form tests inside its search and counts no pairs.
  run.columns = skipKnownPairs ? std::vector<Column>{Column::kHostTime, Column::kDeviceTime, Column::kBBoxTime,
                                                     Column::kFindPairsTime, Column::kCollidingA,
                                                     Column::kCollidingB, Column::kPotentialPairs}
                               : std::vector<Column>{Column::kHostTime, Column::kDeviceTime, Column::kBBoxTime,
                                                     Column::kFindPairsTime, Column::kCollisionTime,
                                                     Column::kCollidingA, Column::kCollidingB,
                                                     Column::kPotentialPairs, Column::kCollisionPairs};
  for (Column column : run.columns) run.header.columns.push_back(demo::columnName(column));

  PeerFrame result;
  PeerPipeline pipeline(peer, threads, skipKnownPairs);
  // result is reused on every frame; this warm-up on frame 0 gives firstQuery.
  pipeline.run(scene.framesA[0], scene.tetsA, scene.framesB[0], scene.tetsB, result);
  run.firstQuery = result.hostTime;
  playFrames(run, static_cast<int>(scene.framesA.size()), runs, progress, [&](int frame, FrameSignature& signature) {
    pipeline.run(scene.framesA[frame], scene.tetsA, scene.framesB[frame], scene.tetsB, result);
    signature = signatureOf(result.answersA, result.answersB, result.collidingPairs);
    // Peer partners are always checked with the SAT, test 0.
    checkPartners(run, scene, frame, 0, result.answersA, result.answersB);
    const auto count = [](int value) { return static_cast<float>(value); };
    if (skipKnownPairs) {
      // The skipping form has no separate collision time or pair count, so its 7 values match its
      // 7 columns. The host time also fills the device-time column.
      return std::vector<float>{result.hostTime,           result.hostTime,           result.boxTime,
                                result.broadTime,          count(signature.collidingA), count(signature.collidingB),
                                count(result.candidates)};
    }
    return std::vector<float>{result.hostTime,
                              result.hostTime,
                              result.boxTime,
                              result.broadTime,
                              result.narrowTime,
                              count(signature.collidingA),
                              count(signature.collidingB),
                              count(result.candidates),
                              count(result.collidingPairs)};
  });
  return run;
}

long referenceSelfPairs(const Positions& world, const Tetrahedra& tets, int overlapTest, int threads) {
  std::vector<TetBox> boxes;
  // One box is computed per tetrahedron, in tets order, using the given thread count.
  tetrahedronBoxes(world, tets, boxes, threads);
  // Sweep along x: each tetrahedron meets the later ones whose boxes start
  // before its own ends, and every pair is tested once.
  std::vector<int> order(tets.size());
  for (std::size_t t = 0; t < order.size(); ++t) order[t] = static_cast<int>(t);
  // The sort is by lower x bound only; ties may fall in any order.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
  const auto count = static_cast<long>(order.size());
  long pairs = 0;
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads) reduction(+ : pairs)
  for (long i = 0; i < count; ++i) {
    const TetBox& a = boxes[order[i]];
    // Once a later box starts past a's upper x, none after it can overlap in x, so the scan stops.
    // For x intervals [0,2], [1,3], [4,5], only the first two are tested together; the comparison
    // is inclusive, so touching boxes are still tested.
    for (long j = i + 1; j < count && boxes[order[j]].lo[0] <= a.hi[0]; ++j) {
      const TetBox& b = boxes[order[j]];
      // Boxes that miss in y or z are skipped before the exact test.
      if (a.hi[1] < b.lo[1] || b.hi[1] < a.lo[1] || a.hi[2] < b.lo[2] || b.hi[2] < a.lo[2]) continue;
      const int lower = std::min(order[i], order[j]);
      const int upper = std::max(order[i], order[j]);
      // The lower index first, as every method orders a pair within one mesh.
      if (referenceOverlap(world, tets[lower], world, tets[upper], overlapTest)) ++pairs;
    }
  }
  return pairs;
}

}  // namespace vorx::bench
