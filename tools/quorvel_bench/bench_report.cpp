/*
 * Summarises benchmark runs of several methods on one scene. Each MethodRun carries a recording of
 * per-frame, per-pass column values and a FrameSignature per frame. columnValues pulls one column
 * out of the recording, optionally for selected frames only, and medianOf, columnMinimum and the
 * contact-aware reportMedian reduce it to one number. printSceneReport prints one row per run,
 * with phase breakdowns and a ratio to the fastest peer. checkAgreement lists faults and compares
 * each run's signatures with those of the first run, which serves as the reference. runs must not
 * be empty.
 */
#include "bench_report.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>

namespace vorx::bench {

namespace {

using demo::Column;

// Marks the columns that hold times rather than counts; printPhases lists only these.
bool isTime(Column column) {
  switch (column) {
    case Column::kHostTime:
    case Column::kDeviceTime:
    case Column::kBBoxTime:
    case Column::kPopulateTime:
    case Column::kSelfCollisionTime:
    case Column::kFindPairsTime:
    case Column::kSortPairsTime:
    case Column::kCollisionTime: return true;
    default: return false;
  }
}

/// The column's values over every pass of the frames `keep` accepts.
template <typename Keep>
std::vector<float> columnValues(const MethodRun& run, Column column, Keep&& keep) {
  // A column the run did not record gives an empty list, which medianOf and columnMinimum turn
  // into 0.
  const auto found = std::find(run.columns.begin(), run.columns.end(), column);
  std::vector<float> values;
  if (found == run.columns.end()) return values;
  const int index = static_cast<int>(found - run.columns.begin());
  const demo::BenchmarkRecording& recording = run.recording;
  for (int frame = 0; frame < recording.frames(); ++frame) {
    if (!keep(frame)) continue;
    // Values are gathered frame by frame, with every pass of one frame together.
    for (int pass = 0; pass < recording.runs(); ++pass) values.push_back(recording.value(frame, index, pass));
  }
  return values;
}

std::vector<float> columnValues(const MethodRun& run, Column column) {
  return columnValues(run, column, [](int) { return true; });
}

float medianOf(std::vector<float> values) {
  if (values.empty()) return 0.0f;
  // nth_element puts the value of rank size/2 at middle with nothing larger before it. For an even
  // count, the largest of the first half is then the other middle value: {4, 1, 3, 2} gives upper
  // 3, lower 2 and median 2.5.
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 != 0) return *middle;
  const float upper = *middle;
  const float lower = *std::max_element(values.begin(), middle);
  return 0.5f * (lower + upper);
}

bool touching(const MethodRun& run, int frame) {
  const FrameSignature& s = run.signatures[static_cast<std::size_t>(frame)];
  // A frame counts as touching when its signature has any colliding tetrahedron in either mesh.
  return s.collidingA + s.collidingB > 0;
}

int touchingFrames(const MethodRun& run) {
  int count = 0;
  for (int frame = 0; frame < static_cast<int>(run.signatures.size()); ++frame) count += touching(run, frame) ? 1 : 0;
  return count;
}

bool anyTouching(const MethodRun& run) { return touchingFrames(run) > 0; }

bool anyApart(const MethodRun& run) { return touchingFrames(run) < static_cast<int>(run.signatures.size()); }

/// The median a user wants to see: over the frames in which the meshes
/// touch, where there are any (empty frames cost next to nothing and would
/// set the median of a scene that is mostly apart).
float reportMedian(const MethodRun& run, Column column) {
  const bool contact = anyTouching(run);
  // When no frame touches, every frame is used, so a scene that never touches still gets a median.
  return medianOf(columnValues(run, column, [&](int frame) { return !contact || touching(run, frame); }));
}

/// The phases a peer's columns stand for in words of its own.
std::string phaseName(const MethodRun& run, Column column) {
  const std::string& key = run.header.methodKey;
  // The key must be longer than kSkipSuffix and end with it.
  const bool skipping = key.size() > std::strlen(kSkipSuffix) &&
                        key.compare(key.size() - std::strlen(kSkipSuffix), std::string::npos, kSkipSuffix) == 0;
  if (run.isPeer && skipping && column == Column::kFindPairsTime) return "broad phase with our SAT inside";
  if (run.isPeer && column == Column::kFindPairsTime) return "broad phase";
  if (run.isPeer && column == Column::kCollisionTime) return "narrow phase (our SAT)";
  return demo::columnName(column);
}

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

const MethodRun* fastestPeer(const std::vector<MethodRun>& runs) {
  const MethodRun* fastest = nullptr;
  for (const MethodRun& run : runs) {
    // The peer with the lowest host-time median wins, and on a tie the earlier run stays. The
    // result is nullptr when no run is a peer.
    if (run.isPeer && (fastest == nullptr || reportMedian(run, Column::kHostTime) <
                                                 reportMedian(*fastest, Column::kHostTime))) {
      fastest = &run;
    }
  }
  return fastest;
}

/// The frame on which a method finds the most colliding tetrahedra.
std::size_t busiestFrame(const MethodRun& run) {
  std::size_t busiest = 0;
  for (std::size_t frame = 0; frame < run.signatures.size(); ++frame) {
    const FrameSignature& s = run.signatures[frame];
    const FrameSignature& best = run.signatures[busiest];
    // The strict comparison keeps the earliest of the frames with the same count, and keeps frame
    // 0 when no frame collides.
    if (s.collidingA + s.collidingB > best.collidingA + best.collidingB) busiest = frame;
  }
  return busiest;
}

void printPhases(std::ostream& out, const MethodRun& run) {
  if (run.header.methodKey == "cpu") return;  // one host call, no phases
  out << "    phases, median / min ms:";
  const char* separator = " ";
  for (Column column : run.columns) {
    // The host and device totals are left out, leaving the per-phase times. Each is printed as the
    // contact-aware median and the minimum over all values.
    if (!isTime(column) || column == Column::kHostTime || column == Column::kDeviceTime) continue;
    out << separator << phaseName(run, column) << ' ' << fixed(reportMedian(run, column), 2) << " / "
        << fixed(columnMinimum(run, column), 2);
    separator = "; ";
  }
  out << '\n';
}

}  // namespace

float columnMedian(const MethodRun& run, Column column) { return medianOf(columnValues(run, column)); }

float contactMedian(const MethodRun& run, Column column, bool inContact) {
  return medianOf(columnValues(run, column, [&](int frame) { return touching(run, frame) == inContact; }));
}

float columnMinimum(const MethodRun& run, Column column) {
  const std::vector<float> values = columnValues(run, column);
  return values.empty() ? 0.0f : *std::min_element(values.begin(), values.end());
}

void printSceneReport(std::ostream& out, const BenchScene& scene, const std::vector<MethodRun>& runs) {
  const int frames = static_cast<int>(scene.framesA.size());
  // The first run decides whether the scene touches, and its busiest frame sets which frame's
  // counts every row shows.
  const bool contact = anyTouching(runs.front());
  out << "\nScene \"" << scene.name << "\": " << scene.tetsA.size() << " + " << scene.tetsB.size()
      << " tetrahedra, " << frames << (frames == 1 ? " frame" : " frames") << ", host time per frame in ms: medians"
      << (contact ? " over the frames in which the meshes touch, and apart over those in which they do not" : "")
      << "; the first query, which builds the grid, apart\n";
  const MethodRun* peer = fastestPeer(runs);
  out << std::left << std::setw(44) << "  method" << std::right << std::setw(10) << (contact ? "touching" : "median")
      << std::setw(10) << "apart" << std::setw(10) << "min" << std::setw(10) << "first" << std::setw(12)
      << "colliding A" << std::setw(12) << "colliding B" << std::setw(10) << "pairs";
  if (peer != nullptr) out << "   x " << peer->label;
  out << '\n';
  const std::size_t busiest = busiestFrame(runs.front());
  for (const MethodRun& run : runs) {
    const float median = reportMedian(run, Column::kHostTime);
    // A number appears under "apart" only when the scene touches somewhere and this run also has
    // frames where it does not.
    const std::string apart =
        contact && anyApart(run) ? fixed(contactMedian(run, Column::kHostTime, false), 2) : std::string("-");
    const FrameSignature& first = run.signatures[busiest];
    out << std::left << std::setw(44) << "  " + run.label << std::right << std::setw(10) << fixed(median, 2)
        << std::setw(10) << apart << std::setw(10) << fixed(columnMinimum(run, Column::kHostTime), 2)
        << std::setw(10) << fixed(run.firstQuery, 1) << std::setw(12) << first.collidingA << std::setw(12)
        << first.collidingB << std::setw(10) << (first.pairs >= 0 ? std::to_string(first.pairs) : "-");
    // This is the run's host median divided by the fastest peer's, so that peer's own row reads
    // 1.000 and values below 1 are faster.
    if (peer != nullptr) out << "   " << fixed(median / reportMedian(*peer, Column::kHostTime), 3);
    out << '\n';
    printPhases(out, run);
  }
  out << "  (colliding tetrahedra and pairs on frame " << busiest
      << ", the one with the most; \"-\": the method counts no pairs, or no frame is apart)\n";
}

bool reportFaults(std::ostream& out, const std::vector<MethodRun>& runs) {
  bool clean = true;
  for (const MethodRun& run : runs) {
    // A run is listed only when its faultCount is non-zero, followed by each message held in
    // faults.
    if (run.faultCount == 0) continue;
    clean = false;
    out << "  FAULT: " << run.label << ", " << run.faultCount << " in all:\n";
    for (const std::string& fault : run.faults) out << "    " << fault << '\n';
  }
  return clean;
}

bool checkAgreement(std::ostream& out, const std::vector<MethodRun>& runs) {
  // Faults alone make the result false, even when every signature matches.
  bool agree = reportFaults(out, runs);
  // A single run has nothing to compare with, and no agreement line is printed for it.
  if (runs.size() < 2) return agree;
  const MethodRun& reference = runs.front();
  // The loop includes the reference itself. Each run's frames are looked up by the same index in
  // the reference's signatures.
  for (const MethodRun& run : runs) {
    for (std::size_t frame = 0; frame < run.signatures.size(); ++frame) {
      const FrameSignature& ours = run.signatures[frame];
      const FrameSignature& theirs = reference.signatures[frame];
      if (ours == theirs) continue;
      agree = false;
      out << "  DISAGREEMENT on frame " << frame << ": " << run.label << " finds " << ours.collidingA << " / "
          << ours.collidingB << " colliding tetrahedra (" << ours.pairs << " pairs), " << reference.label
          << " finds " << theirs.collidingA << " / " << theirs.collidingB << " (" << theirs.pairs << " pairs)\n";
      // Only the first differing frame of each run is printed.
      break;
    }
  }
  if (agree) {
    out << "  Agreement: all " << runs.size() << " methods found the same colliding tetrahedra of A and of B"
        << " (and, where counted, the same number of colliding pairs) on every frame of every pass, and every"
        << " partner they reported collides by the CPU reference.\n";
  }
  return agree;
}

}  // namespace vorx::bench
