// quorvel-bench: plays two tetrahedral meshes frame after frame through
// quorvel's detection methods and the peers, without a window.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_options.hpp"
#include "bench_report.hpp"
#include "bench_scene.hpp"
#include "busy_load.hpp"
#include "benchmark/benchmark_file.hpp"
#include "method_runs.hpp"
#include "plot_runner.hpp"
#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace {

using namespace vorx;
using namespace vorx::bench;

bool wanted(const BenchOptions& options, const std::string& key) {
  // An empty --methods list selects every method. Otherwise a key must match exactly, so a peer's
  // skipping form has to be named apart from its plain one.
  if (options.methods.empty()) return true;
  return std::find(options.methods.begin(), options.methods.end(), key) != options.methods.end();
}

/// Prints "label: done/total" on standard error at most every two seconds.
Progress progressFor(const std::string& label) {
  // The time is held behind a shared pointer, so every copy of the returned callable throttles
  // against the same last print.
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  return [label, last](int done, int total) {
    const auto now = std::chrono::steady_clock::now();
    // The final call (done == total) always prints, so each run ends on its full count even when
    // the previous line came under two seconds earlier.
    if (done < total && now - *last < std::chrono::seconds(2)) return;
    *last = now;
    std::cerr << "  [" << label << "] " << done << '/' << total << " queries\n";
  };
}

/// Our methods in the order they are reported, with their settings. The
/// sorted cells read neither a hash nor a block size: once per method.
std::vector<LibraryMethod> librarySettings(const BenchOptions& options, const BenchScene& scene) {
  std::vector<LibraryMethod> all;
  // The product is computed in double so that large meshes cannot overflow it; 300000 × 300000
  // tetrahedra gives 9e10 pairs.
  const double pairs = static_cast<double>(scene.tetsA.size()) * static_cast<double>(scene.tetsB.size());
  for (int method : {demo::kMethodVorxThrust, demo::kMethodVorxNoPairs, demo::kMethodGpuLoop, demo::kMethodGpuNoLoop,
                     demo::kMethodCpu}) {
    // The CPU method is keyed "cpu" here, in --methods, and in its label and header, rather than
    // by methodKey.
    const std::string key = method == demo::kMethodCpu ? "cpu" : demo::methodKey(method);
    if (!wanted(options, key)) continue;
    // Only grid methods are exempt from the limit. The others test every A-B pair, so their cost
    // grows with the product.
    if (!demo::isGridMethod(method) && pairs > options.quadraticLimit) {
      std::cout << "  skipping " << key << ": it tests all " << pairs << " tetrahedron pairs, more than "
                << options.quadraticLimit << " (--quadratic-limit)\n";
      continue;
    }
    // The CPU reference runs once, with the first block size; options.blockSizes must hold at
    // least one entry.
    const std::vector<unsigned> blockSizes =
        method == demo::kMethodCpu ? std::vector<unsigned>{options.blockSizes.front()} : options.blockSizes;
    // Non-grid methods get a single dummy hash and only the hashed-bucket layout, so each yields
    // exactly one entry per block size.
    const std::vector<int> hashes = demo::isGridMethod(method) ? options.hashes : std::vector<int>{0};
    const std::vector<GridLayout> layouts =
        demo::isGridMethod(method) ? options.layouts : std::vector<GridLayout>{GridLayout::kHashedBuckets};
    for (const GridLayout layout : layouts) {
      // For example, a grid method with both layouts, 3 block sizes and 2 hashes gives 6
      // hashed-bucket entries plus 1 sorted-cell entry.
      if (layout == GridLayout::kSortedCells) {
        all.push_back({{method, options.overlapTest, blockSizes.front(), 0, options.selfCollisions}, layout});
        continue;
      }
      for (unsigned blockSize : blockSizes) {
        for (int hash : hashes) {
          all.push_back({{method, options.overlapTest, blockSize, hash, options.selfCollisions}, layout});
        }
      }
    }
  }
  return all;
}

/// The peers' threads: as asked, else as many as our device's workers (all
/// cores where the device is a GPU).
int peerThreads(const BenchOptions& options) {
  if (options.peerThreads > 0) return options.peerThreads;
  const int workers = device::hostWorkerCount();
  // A non-positive worker count means the device is a GPU. hardware_concurrency may return 0,
  // hence the floor of 1.
  return workers > 0 ? workers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<MethodRun> runPeers(const BenchOptions& options, const BenchScene& scene) {
  std::vector<MethodRun> runs;
  const int threads = peerThreads(options);
  // availablePeers holds only the peers built in, while knownPeerKeys lists every key, so absent
  // peers can still be named in a skip message.
  const auto peers = availablePeers(threads);
  for (const std::string& key : knownPeerKeys()) {
    // Each peer is offered twice, plain and with kSkipSuffix appended, giving two separately
    // selectable methods per peer.
    for (const bool skip : {false, true}) {
      const std::string method = key + (skip ? kSkipSuffix : "");
      if (!wanted(options, method)) continue;
      const auto peer = std::find_if(peers.begin(), peers.end(), [&](const auto& p) { return p->key() == key; });
      if (peer == peers.end()) {
        std::cout << "  skipping " << method << ": not in this build (its Debian package was missing)\n";
      } else if (options.selfCollisions) {
        std::cout << "  skipping " << method << ": peers find no self-collisions\n";
      } else if (options.overlapTest != 0) {
        std::cout << "  skipping " << method << ": peers run the SAT (overlap test 0) only\n";
      } else {
        runs.push_back(runPeerMethod(scene, **peer, options.runs, threads, skip, progressFor(method)));
      }
    }
  }
  return runs;
}

std::vector<BenchScene> loadScenes(const BenchOptions& options) {
  std::vector<BenchScene> scenes;
  for (const std::string& name : options.scenes) {
    // A scene that cannot be built is dropped after its loader's message. runBenchmarks detects
    // the shortfall by comparing counts.
    if (auto scene = registryScene(name, options.frames)) scenes.push_back(std::move(*scene));
  }
  for (const MeshPair& pair : options.meshes) {
    if (auto scene = meshPairScene(pair.baseA, pair.baseB, options.offset, options.frames)) {
      scenes.push_back(std::move(*scene));
    }
  }
  return scenes;
}

/// Holds the self pairs every method counts to the CPU reference's, frame by
/// frame (the methods are held to each other by their signatures). False on
/// a difference.
bool checkSelfPairs(const BenchOptions& options, const BenchScene& scene, const std::vector<MethodRun>& runs) {
  if (options.overlapTest == 2) {
    std::cout << "  Self pairs not held to the CPU reference: its GJK is libccd's, which decides touching pairs "
                 "otherwise.\n";
    return true;
  }
  const int threads = peerThreads(options);
  for (std::size_t frame = 0; frame < scene.framesA.size(); ++frame) {
    // -1 marks a reference not yet computed for this frame. It is computed at most once per frame,
    // and only when some run counts self pairs.
    long reference[2] = {-1, -1};
    for (const MethodRun& run : runs) {
      const FrameSignature& ours = run.signatures[frame];
      // Runs that do not count self pairs hold -1 and are not compared.
      if (ours.selfPairsA < 0) continue;
      if (reference[0] < 0) {
        reference[0] = referenceSelfPairs(scene.framesA[frame], scene.tetsA, options.overlapTest, threads);
        reference[1] = referenceSelfPairs(scene.framesB[frame], scene.tetsB, options.overlapTest, threads);
      }
      if (ours.selfPairsA == reference[0] && ours.selfPairsB == reference[1]) continue;
      std::cout << "  DISAGREEMENT on frame " << frame << ": " << run.label << " counts " << ours.selfPairsA
                << " / " << ours.selfPairsB << " self pairs, the CPU reference " << reference[0] << " / "
                << reference[1] << '\n';
      // The check stops at the first difference, so later frames and runs are neither checked nor
      // printed.
      return false;
    }
  }
  std::cout << "  Self pairs: every method that counts them counts those of the CPU reference's test on every "
               "frame.\n";
  return true;
}

/// Runs, reports and writes the files of one scene; false on disagreement.
bool benchmarkScene(const BenchOptions& options, const BenchScene& scene, std::vector<std::string>& files) {
  std::cout << "\n== " << scene.name << ": " << scene.tetsA.size() << " + " << scene.tetsB.size() << " tetrahedra, "
            << scene.framesA.size() << " frames x " << options.runs << (options.runs == 1 ? " run" : " runs") << '\n';
  std::vector<MethodRun> runs;
  // Library methods run first, then scene-pairs, then the peers; this order carries through the
  // report and the written files.
  for (const LibraryMethod& method : librarySettings(options, scene)) {
    MethodRun run = runLibraryMethod(scene, method, options.runs, options.verbose,
                                     progressFor(demo::methodKey(method.settings.method)));
    runs.push_back(std::move(run));
  }
  if (wanted(options, "scene-pairs")) {
    runs.push_back(runSceneMethod(scene, options.overlapTest, options.selfCollisions, options.runs,
                                  progressFor("scene-pairs")));
  }
  for (MethodRun& run : runPeers(options, scene)) runs.push_back(std::move(run));
  // When every method is filtered out, nothing is printed or written and the scene counts as
  // agreeing.
  if (runs.empty()) return true;

  printSceneReport(std::cout, scene, runs);
  bool agree = checkAgreement(std::cout, runs);
  // checkSelfPairs is evaluated before agree, so it still runs and prints after an earlier
  // disagreement.
  if (options.selfCollisions) agree = checkSelfPairs(options, scene, runs) && agree;
  for (const MethodRun& run : runs) {
    // Files are written whether or not the methods agree. Only the paths that were actually
    // written are collected.
    if (auto path = demo::writeBenchmarkFile(options.out, run.header, run.recording)) files.push_back(*path);
  }
  return agree;
}

int runBenchmarks(const BenchOptions& options) {
  // Listing returns before the CUDA setup and before any scene is loaded.
  if (options.listScenes) {
    for (const std::string& name : registrySceneNames()) std::cout << name << '\n';
    return 0;
  }
  CollisionDetectionCuda::initCudaGlobal();
  if (options.threads > 0 && !device::setHostWorkerCount(options.threads)) {
    std::cout << "--threads: the device is a GPU, whose kernels run no host workers\n";
  }
  const int workers = device::hostWorkerCount();
  std::cout << "Threads: our device " << (workers > 0 ? std::to_string(workers) + " host workers" : "a GPU")
            << ", the peers " << peerThreads(options) << '\n';
  const std::vector<BenchScene> scenes = loadScenes(options);
  // A scene or mesh pair that failed to load ends the program with 2 before anything runs or is
  // written.
  if (scenes.size() != options.scenes.size() + options.meshes.size()) return 2;

  std::error_code error;
  // This error_code overload reports failure through error instead of throwing.
  std::filesystem::create_directories(options.out, error);
  std::vector<std::string> files;
  bool agree = true;
  // The spinning processes start only after loading, so they run beside the timed queries and not
  // beside file reading. They are killed when this function returns by any path.
  const BusyLoad load(options.busyProcesses);
  if (load.processes() > 0) {
    std::cout << "Busy: " << load.processes() << " processes spinning at normal priority beside the benchmark\n";
  }
  // benchmarkScene comes first in the expression, so every scene still runs after one disagrees.
  for (const BenchScene& scene : scenes) agree = benchmarkScene(options, scene, files) && agree;

  if (!files.empty()) {
    std::cout << "\nBenchmark files (the demo's format): " << options.out << "/benchmark_data/, "
              << files.size() << " new\n";
  }
  if (options.plot) plotBenchmarks(options.out, files);
  if (!agree) std::cout << "FAILED: the methods disagree (see above)\n";
  // Returns 0 when all methods agree and 1 on any disagreement. Code 2 comes from options, failed
  // loads, or a thrown exception.
  return agree ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<BenchOptions> options = parseOptions(argc, argv);
  if (!options) return 2;
  try {
    // Exceptions thrown while running, such as BusyLoad's failed fork, are turned into a message
    // and exit code 2.
    return runBenchmarks(*options);
  } catch (const std::exception& error) {
    std::cerr << "quorvel-bench: " << error.what() << '\n';
    return 2;
  }
}
