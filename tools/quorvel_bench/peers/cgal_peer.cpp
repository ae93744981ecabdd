// CGAL's box_intersection_d: a streamed segment tree over the boxes of both
// meshes; on several threads its parallel version (TBB), where CGAL is
// linked with TBB.

#include <CGAL/box_intersection_d.h>

#ifdef CGAL_LINKED_WITH_TBB
#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#endif

#include "peers/box_peer.hpp"
#include "peers/peer_factories.hpp"

namespace vorx::bench {

namespace {

using Box = CGAL::Box_intersection_d::Box_with_info_d<float, 3, unsigned>;

// Below this many boxes a subproblem is solved by scanning instead of
// splitting further. CGAL's default of 10 is five to seven times slower on
// our meshes than about ten thousand, where the scan's simple loop wins.
constexpr std::ptrdiff_t kCutoff = 10000;

void fillBoxes(const std::vector<TetBox>& boxes, std::vector<Box>& out) {
  out.clear();
  out.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    TetBox box = boxes[i];  // CGAL takes mutable corner arrays
    out.emplace_back(box.lo, box.hi, static_cast<unsigned>(i));
  }
}

/// Pairs found by one thread, handed on a batch at a time.
class VisitBuffer {
 public:
  explicit VisitBuffer(const OverlapVisitor& visit) : m_visit(&visit) { m_pairs.reserve(kBatch); }
  VisitBuffer(const VisitBuffer& other) : VisitBuffer(*other.m_visit) {}
  VisitBuffer& operator=(const VisitBuffer&) = delete;

  void add(unsigned a, unsigned b) {
    m_pairs.emplace_back(a, b);
    if (m_pairs.size() == kBatch) flush();
  }
  void flush() {
    if (!m_pairs.empty()) (*m_visit)(m_pairs.data(), m_pairs.size());
    m_pairs.clear();
  }

 private:
  static constexpr std::size_t kBatch = 256;
  const OverlapVisitor* m_visit;
  CandidatePairs m_pairs;
};

class CgalPeer final : public BoxPeer {
 public:
  explicit CgalPeer(int threads) : m_threads(threads) {}

  std::string key() const override { return "cgal-box-intersection"; }

  void overlappingBoxes(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                        CandidatePairs& pairs) override {
    fillBoxes(boxesA, m_a);
    fillBoxes(boxesB, m_b);
    pairs.clear();
#ifdef CGAL_LINKED_WITH_TBB
    if (m_threads > 1) {
      parallel(pairs);
      return;
    }
#endif
    CGAL::box_intersection_d(
        m_a.begin(), m_a.end(), m_b.begin(), m_b.end(),
        [&pairs](const Box& a, const Box& b) { pairs.emplace_back(a.info(), b.info()); }, kCutoff);
  }

  void visitOverlaps(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                     const OverlapVisitor& visit) override {
    fillBoxes(boxesA, m_a);
    fillBoxes(boxesB, m_b);
#ifdef CGAL_LINKED_WITH_TBB
    if (m_threads > 1) {
      parallelVisit(visit);
      return;
    }
#endif
    VisitBuffer buffer(visit);
    CGAL::box_intersection_d(
        m_a.begin(), m_a.end(), m_b.begin(), m_b.end(),
        [&buffer](const Box& a, const Box& b) { buffer.add(a.info(), b.info()); }, kCutoff);
    buffer.flush();
  }

 private:
#ifdef CGAL_LINKED_WITH_TBB
  // The parallel version reports from TBB's workers: each collects its own
  // pairs, joined afterwards.
  void parallel(CandidatePairs& pairs) {
    const tbb::global_control workers(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(m_threads));
    tbb::enumerable_thread_specific<CandidatePairs> found;
    CGAL::box_intersection_d<CGAL::Parallel_tag>(
        m_a.begin(), m_a.end(), m_b.begin(), m_b.end(),
        [&found](const Box& a, const Box& b) { found.local().emplace_back(a.info(), b.info()); }, kCutoff);
    for (const CandidatePairs& part : found) pairs.insert(pairs.end(), part.begin(), part.end());
  }

  void parallelVisit(const OverlapVisitor& visit) {
    const tbb::global_control workers(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(m_threads));
    tbb::enumerable_thread_specific<VisitBuffer> buffers{VisitBuffer(visit)};
    CGAL::box_intersection_d<CGAL::Parallel_tag>(
        m_a.begin(), m_a.end(), m_b.begin(), m_b.end(),
        [&buffers](const Box& a, const Box& b) { buffers.local().add(a.info(), b.info()); }, kCutoff);
    for (VisitBuffer& buffer : buffers) buffer.flush();
  }
#endif

  int m_threads;
  std::vector<Box> m_a;  // kept between frames; CGAL reorders them in place
  std::vector<Box> m_b;
};

}  // namespace

std::unique_ptr<BoxPeer> makeCgalPeer(int threads) { return std::make_unique<CgalPeer>(threads); }

}  // namespace vorx::bench
