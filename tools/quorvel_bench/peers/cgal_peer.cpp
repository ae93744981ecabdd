// CGAL's box_intersection_d: a streamed segment tree over the boxes of both
// meshes, single-threaded.

#include <CGAL/box_intersection_d.h>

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

class CgalPeer final : public BoxPeer {
 public:
  std::string key() const override { return "cgal-box-intersection"; }

  void overlappingBoxes(const std::vector<TetBox>& boxesA, const std::vector<TetBox>& boxesB,
                        CandidatePairs& pairs) override {
    fillBoxes(boxesA, m_a);
    fillBoxes(boxesB, m_b);
    pairs.clear();
    CGAL::box_intersection_d(
        m_a.begin(), m_a.end(), m_b.begin(), m_b.end(),
        [&pairs](const Box& a, const Box& b) { pairs.emplace_back(a.info(), b.info()); }, kCutoff);
  }

 private:
  std::vector<Box> m_a;  // kept between frames; CGAL reorders them in place
  std::vector<Box> m_b;
};

}  // namespace

std::unique_ptr<BoxPeer> makeCgalPeer() { return std::make_unique<CgalPeer>(); }

}  // namespace vorx::bench
