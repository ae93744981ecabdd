#include "peers/peer_pipeline.hpp"

#include <algorithm>
#include <chrono>

#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"

namespace vorx::bench {

namespace {

using Clock = std::chrono::steady_clock;

float millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

/// Our SAT, on the host: the same decisions as the device's test.
bool tetrahedraOverlap(const Positions& worldA, const Vector4u& a, const Positions& worldB, const Vector4u& b) {
  const Eigen::Vector3f* va[4] = {&worldA[a[0]], &worldA[a[1]], &worldA[a[2]], &worldA[a[3]]};
  const Eigen::Vector3f* vb[4] = {&worldB[b[0]], &worldB[b[1]], &worldB[b[2]], &worldB[b[3]]};
  return ground_truth::checkCollisionSAT(va, vb);
}

}  // namespace

void tetrahedronBoxes(const Positions& positions, const Tetrahedra& tets, std::vector<TetBox>& boxes) {
  boxes.resize(tets.size());
  for (std::size_t i = 0; i < tets.size(); ++i) {
    Eigen::Vector3f lo = positions[tets[i][0]];
    Eigen::Vector3f hi = lo;
    for (int k = 1; k < 4; ++k) {
      lo = lo.cwiseMin(positions[tets[i][k]]);
      hi = hi.cwiseMax(positions[tets[i][k]]);
    }
    boxes[i] = TetBox{{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}};
  }
}

void PeerPipeline::run(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB,
                       const Tetrahedra& tetsB, PeerFrame& frame) {
  const Clock::time_point start = Clock::now();
  tetrahedronBoxes(worldA, tetsA, m_boxesA);
  tetrahedronBoxes(worldB, tetsB, m_boxesB);
  frame.boxTime = millisecondsSince(start);

  const Clock::time_point broad = Clock::now();
  m_peer.overlappingBoxes(m_boxesA, m_boxesB, m_candidates);
  frame.broadTime = millisecondsSince(broad);

  const Clock::time_point narrow = Clock::now();
  narrowPhase(worldA, tetsA, worldB, tetsB, frame);
  frame.narrowTime = millisecondsSince(narrow);
  frame.hostTime = millisecondsSince(start);
  frame.candidates = static_cast<int>(m_candidates.size());
}

void PeerPipeline::narrowPhase(const Positions& worldA, const Tetrahedra& tetsA, const Positions& worldB,
                               const Tetrahedra& tetsB, PeerFrame& frame) {
  const auto count = static_cast<long>(m_candidates.size());
  m_colliding.assign(m_candidates.size(), 0);
#pragma omp parallel for schedule(dynamic, 4096) num_threads(m_narrowThreads)
  for (long i = 0; i < count; ++i) {
    const auto [a, b] = m_candidates[i];
    m_colliding[i] = tetrahedraOverlap(worldA, tetsA[a], worldB, tetsB[b]) ? 1 : 0;
  }
  // The partner kept per tetrahedron is the largest index, as the brute force keeps it.
  frame.answersA.assign(tetsA.size(), -1);
  frame.answersB.assign(tetsB.size(), -1);
  frame.collidingPairs = 0;
  for (long i = 0; i < count; ++i) {
    if (m_colliding[i] == 0) continue;
    const auto [a, b] = m_candidates[i];
    frame.answersA[a] = std::max(frame.answersA[a], static_cast<int>(b));
    frame.answersB[b] = std::max(frame.answersB[b], static_cast<int>(a));
    ++frame.collidingPairs;
  }
}

}  // namespace vorx::bench
