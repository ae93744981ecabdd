/*
 * Runs one frame through a peer's broad phase and our SAT narrow phase, timing each stage into a
 * PeerFrame. run first builds boxes and canonically ordered vertices for both meshes (packFrame).
 * It then takes one of two paths. In the plain form it asks the peer for every overlapping box
 * pair and tests them afterwards in batches (narrowPhase). In the skipping form it tests pairs
 * inside the peer's search and skips pairs whose two tetrahedra both already have a partner
 * (searchAndTest). Boxes, packed vertices, candidates and partner marks are members kept between
 * frames, so their storage is reused.
 */
#include "peers/peer_pipeline.hpp"

#include <algorithm>
#include <chrono>

#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"

namespace vorx::bench {

namespace {

using Clock = std::chrono::steady_clock;

float millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

float3 toFloat3(const Eigen::Vector3f& p) { return make_float3(p.x(), p.y(), p.z()); }

/// The tetrahedron's vertices in the canonical order every test starts from.
PackedVertices packCanonical(const Positions& world, const Vector4u& tet) {
  // Packed once per frame, so that each candidate pair test reads vertices already in canonical
  // order instead of reordering them per pair.
  return narrow_phase::canonicalOrder(PackedVertices{
      {toFloat3(world[tet[0]]), toFloat3(world[tet[1]]), toFloat3(world[tet[2]]), toFloat3(world[tet[3]])}});
}

void packAll(const Positions& world, const Tetrahedra& tets, std::vector<PackedVertices>& packed, int threads) {
  packed.resize(tets.size());
  const auto count = static_cast<long>(tets.size());
#pragma omp parallel for schedule(static) num_threads(threads)
  // Each index is written by exactly one iteration, so the loop needs no synchronization.
  for (long i = 0; i < count; ++i) packed[i] = packCanonical(world, tets[i]);
}

/// `count` marks of "no partner yet", in `partners` (grown to hold them).
void resetPartners(std::unique_ptr<std::atomic<int>[]>& partners, std::size_t& capacity, std::size_t count,
                   int threads) {
  // The array only grows: a frame with fewer tetrahedra reuses the larger one, and only the first
  // `count` marks are reset.
  if (capacity < count) {
    partners = std::make_unique<std::atomic<int>[]>(count);
    capacity = count;
  }
  std::atomic<int>* marks = partners.get();
#pragma omp parallel for schedule(static) num_threads(threads)
  // -1 means no partner yet; any stored partner is an index of at least 0, which the skip test in
  // searchAndTest relies on.
  for (long i = 0; i < static_cast<long>(count); ++i) marks[i].store(-1, std::memory_order_relaxed);
}

// Read only after visitOverlaps has returned, once all stores of the search are done.
void copyPartners(const std::atomic<int>* partners, std::size_t count, std::vector<int>& answers) {
  answers.resize(count);
  for (std::size_t i = 0; i < count; ++i) answers[i] = partners[i].load(std::memory_order_relaxed);
}

}  // namespace

// Each box is the componentwise min and max over the four vertices; for example, vertex x values
// 0, 2, 1, 3 give lo.x 0 and hi.x 3.
void tetrahedronBoxes(const Positions& positions, const Tetrahedra& tets, std::vector<TetBox>& boxes, int threads) {
  boxes.resize(tets.size());
  const auto count = static_cast<long>(tets.size());
#pragma omp parallel for schedule(static) num_threads(threads)
  for (long i = 0; i < count; ++i) {
    Eigen::Vector3f lo = positions[tets[i][0]];
    Eigen::Vector3f hi = lo;
    for (int k = 1; k < 4; ++k) {
      lo = lo.cwiseMin(positions[tets[i][k]]);
      hi = hi.cwiseMax(positions[tets[i][k]]);
    }
    boxes[i] = TetBox{{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}};
  }
}

void PeerPipeline::packFrame(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB,
                             const Tetrahedra& tetsB) {
  tetrahedronBoxes(worldA, tetsA, m_boxesA, m_threads);
  tetrahedronBoxes(worldB, tetsB, m_boxesB, m_threads);
  packAll(worldA, tetsA, m_packedA, m_threads);
  packAll(worldB, tetsB, m_packedB, m_threads);
}

void PeerPipeline::run(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB,
                       const Tetrahedra& tetsB, PeerFrame& frame) {
  const Clock::time_point start = Clock::now();
  packFrame(worldA, tetsA, worldB, tetsB);
  // boxTime covers both the boxes and the vertex packing of both meshes.
  frame.boxTime = millisecondsSince(start);

  const Clock::time_point broad = Clock::now();
  if (m_skipKnownPairs) {
    // One phase: the search with the pair test inside it.
    searchAndTest(tetsA.size(), tetsB.size(), frame);
    // Searching and testing are interleaved here, so broadTime holds both and narrowTime is zero.
    frame.broadTime = millisecondsSince(broad);
    frame.narrowTime = 0.0f;
    frame.hostTime = millisecondsSince(start);
    return;
  }
  m_peer.overlappingBoxes(m_boxesA, m_boxesB, m_candidates);
  frame.broadTime = millisecondsSince(broad);

  const Clock::time_point narrow = Clock::now();
  narrowPhase(tetsA.size(), tetsB.size(), frame);
  frame.narrowTime = millisecondsSince(narrow);
  frame.hostTime = millisecondsSince(start);
  // In the skipping form this count is set inside searchAndTest instead.
  frame.candidates = static_cast<int>(m_candidates.size());
}

void PeerPipeline::narrowPhase(std::size_t countA, std::size_t countB, PeerFrame& frame) {
  const auto count = static_cast<long>(m_candidates.size());
  m_colliding.assign(m_candidates.size(), 0);
  // A batch of pairs at a time, as vorx::Scene runs the SAT (sat_lanes.cuh).
  constexpr long kLanes = narrow_phase::kSatBatch;
  // Ceiling division; if kLanes were 4, then 10 candidates would give 3 groups, the last with 2
  // lanes.
  const long groups = (count + kLanes - 1) / kLanes;
#pragma omp parallel for schedule(dynamic, 512) num_threads(m_threads)
  for (long group = 0; group < groups; ++group) {
    const long first = group * kLanes;
    const int lanes = static_cast<int>(std::min(kLanes, count - first));
    const PackedVertices* a[kLanes];
    const PackedVertices* b[kLanes];
    for (int k = 0; k < lanes; ++k) {
      a[k] = &m_packedA[m_candidates[first + k].first];
      b[k] = &m_packedB[m_candidates[first + k].second];
    }
    bool hit[kLanes];
    narrow_phase::satOverlapCanonicalBatch(a, b, lanes, hit);
    // Each group writes only its own range of m_colliding, so parallel groups never touch the same
    // element.
    for (int k = 0; k < lanes; ++k) m_colliding[first + k] = hit[k] ? 1 : 0;
  }
  // The partner kept per tetrahedron is the largest index, as the brute force keeps it.
  frame.answersA.assign(countA, -1);
  frame.answersB.assign(countB, -1);
  frame.collidingPairs = 0;
  // Done serially after the parallel tests, so the max updates cannot race; collidingPairs counts
  // each colliding candidate, and the peer reports each pair once.
  for (long i = 0; i < count; ++i) {
    if (m_colliding[i] == 0) continue;
    const auto [a, b] = m_candidates[i];
    frame.answersA[a] = std::max(frame.answersA[a], static_cast<int>(b));
    frame.answersB[b] = std::max(frame.answersB[b], static_cast<int>(a));
    ++frame.collidingPairs;
  }
}

void PeerPipeline::searchAndTest(std::size_t countA, std::size_t countB, PeerFrame& frame) {
  resetPartners(m_partnersA, m_partnerCapacityA, countA, m_threads);
  resetPartners(m_partnersB, m_partnerCapacityB, countB, m_threads);
  std::atomic<int>* partnersA = m_partnersA.get();
  std::atomic<int>* partnersB = m_partnersB.get();
  // Counts every pair the peer hands over, including the ones skipped untested.
  std::atomic<long> candidates{0};
  // A partner once stored is a collision for good, so a relaxed read that
  // sees it may skip; one that misses it only tests a pair once more.
  const OverlapVisitor testUnknownPairs = [&](const CandidatePair* pairs, std::size_t count) {
    constexpr int kLanes = narrow_phase::kSatBatch;
    const PackedVertices* a[kLanes];
    const PackedVertices* b[kLanes];
    CandidatePair tested[kLanes];
    int lanes = 0;
    const auto testLanes = [&] {
      bool hit[kLanes];
      narrow_phase::satOverlapCanonicalBatch(a, b, lanes, hit);
      for (int k = 0; k < lanes; ++k) {
        if (!hit[k]) continue;
        // Either side keeps whichever partner was stored last, not the largest index.
        partnersA[tested[k].first].store(static_cast<int>(tested[k].second), std::memory_order_relaxed);
        partnersB[tested[k].second].store(static_cast<int>(tested[k].first), std::memory_order_relaxed);
      }
      lanes = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
      const auto [ta, tb] = pairs[i];
      // Skipped only when both tetrahedra already have a partner; if just one does, the pair may
      // still be the other's first collision.
      if (partnersA[ta].load(std::memory_order_relaxed) >= 0 && partnersB[tb].load(std::memory_order_relaxed) >= 0) {
        continue;
      }
      a[lanes] = &m_packedA[ta];
      b[lanes] = &m_packedB[tb];
      tested[lanes] = pairs[i];
      // A full batch is tested right away so the lane arrays can be refilled.
      if (++lanes == kLanes) testLanes();
    }
    // Tests the partial batch left at the end of this call's pairs.
    if (lanes > 0) testLanes();
    candidates.fetch_add(static_cast<long>(count), std::memory_order_relaxed);
  };
  m_peer.visitOverlaps(m_boxesA, m_boxesB, testUnknownPairs);
  copyPartners(partnersA, countA, frame.answersA);
  copyPartners(partnersB, countB, frame.answersB);
  frame.candidates = static_cast<int>(candidates.load());
  // -1 because skipped pairs are never tested, so colliding pairs are not counted, as in
  // FrameSignature's convention.
  frame.collidingPairs = -1;
}

}  // namespace vorx::bench
