#include "plot_runner.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace vorx::bench {

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// The installed copy beside the program's prefix first, then the source tree's.
std::string plotScript() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "quorvel" / "plot_benchmarks.py";
    if (fs::exists(installed, error)) return installed.string();
  }
  return QUORVEL_BENCH_PLOT_SCRIPT;
}

/// Debian's interpreter has Debian's matplotlib; another python3 on PATH may not.
std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

}  // namespace

bool plotBenchmarks(const std::string& out, const std::vector<std::string>& files) {
  if (files.empty()) return false;
  const std::string frames = (fs::path(out) / "frame_times.png").string();
  const std::string scaling = (fs::path(out) / "scaling.png").string();
  // A scaling plot of an earlier run is not this run's.
  std::error_code stale;
  fs::remove(scaling, stale);
  std::string command = python() + " " + quoted(plotScript()) + " --frames " + quoted(frames) + " --scaling " +
                        quoted(scaling);
  for (const std::string& file : files) command += " " + quoted(file);
  if (std::system(command.c_str()) != 0) {
    std::cout << "No plots: plot_benchmarks.py failed (it needs python3-matplotlib).\n";
    return false;
  }
  std::cout << "Plots: " << frames << " (host time per frame, per method)";
  std::error_code error;
  if (fs::exists(scaling, error)) std::cout << ", " << scaling << " (median time against tetrahedra, log-log)";
  std::cout << '\n';
  return true;
}

}  // namespace vorx::bench
