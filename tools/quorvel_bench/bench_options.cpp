/*
 * Turns quorvel-bench's argument list into a BenchOptions. parseOptions walks argv and hands each
 * option to parseOne, which also reads that option's values and moves the index past them. Number
 * values go through parseNumber and parseList, which accept only fully parsed numbers in a range.
 * Any error prints a message and stops parsing. A BenchOptions is returned only when every
 * argument was accepted and a scene or mesh was named, or the scene list was asked for.
 * knownMethodKeys gives the names --methods is checked against, peers and their skipping forms
 * included.
 */
#include "bench_options.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "benchmark/benchmark_layout.hpp"
#include "peers/box_peer.hpp"

namespace vorx::bench {

namespace {

// Printed to standard error for --help or -h, and only after every argument has parsed.
constexpr const char* kUsage = R"(usage: quorvel-bench [scenes] [options]

Plays two tetrahedral meshes frame after frame through quorvel's detection
methods and, where built, the peers; prints per-phase medians and minima,
checks that every method finds the same colliding tetrahedra, writes one CSV
file per method in the demo's benchmark format and plots them.

scenes (any number; at least one):
  --scene NAME           a scene of the demo's registry (--list-scenes)
  --mesh BASE            BASE.node/BASE.ele as both meshes, placed apart by 2*offset
  --mesh-pair BASEA BASEB
options:
  --methods LIST         comma-separated keys (default: all): vorx-thrust,
                         vorx-no-pairs, gpu-loop, gpu-no-loop, cpu,
                         scene-pairs (vorx::Scene, every pair), and the
                         peers cgal-box-intersection, embree-collide,
                         embree-collide-refit, each also with "-skip"
                         (pairs tested inside the peer's search, a pair
                         of two tetrahedra known to collide skipped)
  --frames N             frames to play (default: all of an animation, 24 otherwise)
  --runs R               passes over the frames (default 1)
  --overlap-test T       0 SAT, 1 SAT-MTV, 2 GJK, 8 SAT on face axes (default 0)
  --hash LIST            grid cell hashes, e.g. 0,1,2,3 (default 0)
  --layout LIST          grid tables: hashed (buckets, with --hash and
                         --block-size), sorted (sorted cells), or both
                         (default hashed)
  --block-size LIST      threads per block, e.g. 64,128 (default 128)
  --self-collisions      also within each mesh (peers are then left out)
  --quadratic-limit P    skip the all-pairs methods (gpu-loop, gpu-no-loop, cpu)
                         above P tetrahedron pairs (default 4e8)
  --offset D             placement of --mesh meshes at x = -D and +D (default 0.5)
  --threads N            workers of our CPU device (default: all cores, or
                         OMP_NUM_THREADS); no effect on a GPU
  --peer-threads N       threads of the peers (default: as many as our
                         device's workers, all cores on a GPU build)
  --busy N               N processes spinning at normal priority beside the
                         benchmark while it runs, as on a busy machine
                         (default 0)
  --out DIR              results directory (default quorvel-bench-results)
  --no-plot              write no plots
  --verbose              keep what the library prints (grid sizing, histograms)
  --list-scenes          print the registry's scenes and exit
)";

// Accepts only when strtod reports no range error, reads at least one character and stops at the
// end of the string. So "12" and "1e3" pass, while "" and "12x" fail; strtod skips leading
// whitespace.
bool parseNumber(const std::string& text, double& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end != text.c_str() && *end == '\0';
}

template <typename T>
bool parseList(const std::string& text, std::vector<T>& values, double lo, double hi) {
  values.clear();
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    double value = 0;
    // The round trip through long rejects fractions. With a range of 1 to 1024, "64,128" gives
    // {64, 128}, while "64.5" or "2048" fails the whole list. An empty item between commas fails
    // parseNumber, and a trailing comma yields no extra item.
    if (!parseNumber(item, value) || value < lo || value > hi || value != static_cast<double>(static_cast<long>(value))) {
      return false;
    }
    values.push_back(static_cast<T>(value));
  }
  // An empty text yields no items and is refused.
  return !values.empty();
}

std::vector<std::string> splitKeys(const std::string& text) {
  std::vector<std::string> keys;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) keys.push_back(item);
  return keys;
}

// Returns false so that a caller can report and give up in one return statement.
bool fail(const std::string& message) {
  std::cerr << "quorvel-bench: " << message << "\n(quorvel-bench --help shows the usage)\n";
  return false;
}

/// Reads one option (and its values) at argv[i], advancing i past them.
bool parseOne(int argc, char** argv, int& i, BenchOptions& options, bool& help) {
  const std::string option = argv[i];
  // next takes the following argument as the option's value and fails when argv has run out.
  const auto next = [&](std::string& value) {
    if (i + 1 >= argc) return fail(option + " needs a value");
    value = argv[++i];
    return true;
  };
  std::string value;
  double number = 0;
  // Help only sets a flag and parsing goes on, so a later bad argument prints its own error
  // instead of the usage.
  if (option == "--help" || option == "-h") {
    help = true;
    return true;
  }
  // The three switches that take no value share one assignment through a pointer to the chosen
  // field.
  bool* flag = option == "--list-scenes"       ? &options.listScenes
               : option == "--self-collisions" ? &options.selfCollisions
               : option == "--verbose"         ? &options.verbose
                                               : nullptr;
  if (flag != nullptr) {
    *flag = true;
    return true;
  }
  if (option == "--no-plot") {
    options.plot = false;
    return true;
  }
  // Every option below takes at least one value, and that value is read before the option name is
  // checked.
  if (!next(value)) return false;
  if (option == "--scene") {
    options.scenes.push_back(value);
  } else if (option == "--mesh") {
    options.meshes.push_back({value, value});
  } else if (option == "--mesh-pair") {
    std::string second;
    if (!next(second)) return false;
    options.meshes.push_back({value, second});
  } else if (option == "--methods") {
    // A repeated --methods replaces the earlier list instead of adding to it.
    options.methods = splitKeys(value);
    const std::vector<std::string> known = knownMethodKeys();
    for (const std::string& key : options.methods) {
      if (std::find(known.begin(), known.end(), key) == known.end()) return fail("unknown method \"" + key + "\"");
    }
  } else if (option == "--frames" || option == "--runs" || option == "--peer-threads" || option == "--threads" ||
             option == "--overlap-test" || option == "--busy") {
    // The value must be a whole number from 0 to 1e6. The field is set before the narrower checks
    // below, but a failure there still makes parseOptions return nothing.
    if (!parseNumber(value, number) || number < 0 || number > 1e6 || number != static_cast<int>(number)) {
      return fail(option + " takes a whole number, not \"" + value + "\"");
    }
    const int whole = static_cast<int>(number);
    if (option == "--frames") options.frames = whole;
    if (option == "--runs") options.runs = whole;
    if (option == "--peer-threads") options.peerThreads = whole;
    if (option == "--threads") options.threads = whole;
    if (option == "--overlap-test") options.overlapTest = whole;
    if (option == "--busy") options.busyProcesses = whole;
    // --busy is further held to 0..256, and --runs, --peer-threads and --threads to at least 1.
    if (option == "--busy" && (whole < 0 || whole > 256)) return fail("--busy takes 0 to 256 processes");
    if ((option == "--runs" || option == "--peer-threads" || option == "--threads") && whole < 1) {
      return fail(option + " must be at least 1");
    }
  } else if (option == "--hash") {
    if (!parseList(value, options.hashes, -1e6, 1e6)) return fail("--hash takes whole numbers, e.g. 0,1,2,3");
  } else if (option == "--layout") {
    // Items are kept in order, repeats included; an empty value leaves the list empty and is
    // refused below.
    options.layouts.clear();
    for (const std::string& item : splitKeys(value)) {
      if (item == "hashed") {
        options.layouts.push_back(GridLayout::kHashedBuckets);
      } else if (item == "sorted") {
        options.layouts.push_back(GridLayout::kSortedCells);
      } else {
        return fail("--layout takes hashed, sorted or both, e.g. hashed,sorted");
      }
    }
    if (options.layouts.empty()) return fail("--layout takes hashed, sorted or both, e.g. hashed,sorted");
  } else if (option == "--block-size") {
    if (!parseList(value, options.blockSizes, 1, 1024)) return fail("--block-size takes sizes from 1 to 1024");
  } else if (option == "--quadratic-limit") {
    // Any non-negative number, fractions included, is taken as the pair count.
    if (!parseNumber(value, options.quadraticLimit) || options.quadraticLimit < 0) {
      return fail("--quadratic-limit takes a pair count");
    }
  } else if (option == "--offset") {
    // isfinite turns away "inf" and "nan", which strtod would otherwise accept.
    if (!parseNumber(value, number) || !std::isfinite(number)) return fail("--offset takes a distance");
    options.offset = static_cast<float>(number);
  } else if (option == "--out") {
    options.out = value;
  } else {
    return fail("unknown option \"" + option + "\"");
  }
  return true;
}

}  // namespace

std::vector<std::string> knownMethodKeys() {
  // First come the four demo method keys, then "cpu" and "scene-pairs", then each peer key
  // followed by its kSkipSuffix form.
  std::vector<std::string> keys = {demo::methodKey(demo::kMethodVorxThrust), demo::methodKey(demo::kMethodVorxNoPairs),
                                   demo::methodKey(demo::kMethodGpuLoop), demo::methodKey(demo::kMethodGpuNoLoop),
                                   "cpu", "scene-pairs"};
  for (const std::string& peer : knownPeerKeys()) {
    keys.push_back(peer);
    keys.push_back(peer + kSkipSuffix);
  }
  return keys;
}

std::optional<BenchOptions> parseOptions(int argc, char** argv) {
  BenchOptions options;
  bool help = false;
  // i starts past the program name. parseOne leaves i on the last value it read, and ++i moves on
  // to the next option.
  for (int i = 1; i < argc; ++i) {
    if (!parseOne(argc, argv, i, options, help)) return std::nullopt;
  }
  if (help) {
    std::cerr << kUsage;
    return std::nullopt;
  }
  // --list-scenes needs no scene or mesh; any other run does.
  if (!options.listScenes && options.scenes.empty() && options.meshes.empty()) {
    fail("name a scene (--scene) or meshes (--mesh, --mesh-pair)");
    return std::nullopt;
  }
  return options;
}

}  // namespace vorx::bench
