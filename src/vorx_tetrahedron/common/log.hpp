#pragma once
// Where a facade's progress lines go: the grid's sizing and memory lines,
// the objects' extent histograms and box corners. Each facade has its own
// destination (standard output unless told otherwise), which it hands to its
// objects and its grid; a null destination silences them.

#include <ostream>

namespace vorx {

/// The stream to write progress lines to: `log`, or one that drops them.
inline std::ostream& logStream(std::ostream* log) {
  if (log != nullptr) return *log;
  // Per thread: a dropped write still marks the stream's state, which
  // threads must not share.
  thread_local std::ostream dropped(nullptr);
  return dropped;
}

}  // namespace vorx
