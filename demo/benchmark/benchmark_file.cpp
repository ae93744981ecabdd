/*
 * Writes a benchmark's CSV. writeBenchmarkFile creates the benchmark_data directory, asks
 * nextBenchmarkPath for the first unused numbered name, then writes the header block and one row
 * per frame holding each column's mean. The header block has one "key, value" line per field and
 * ends with a blank line. Each failure prints the same message through openFailure and returns
 * nothing. File system calls take error codes instead of throwing.
 */
#include "benchmark/benchmark_file.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace vorx::demo {

namespace {

namespace fs = std::filesystem;

// Far beyond any real series of runs; it bounds the search for a free name.
constexpr int kMaxFileNumber = 999999;

std::string fileName(const BenchmarkHeader& header, int n) {
  char number[16];
  // Numbers are padded to five digits, as in gpu-loop_256_sat_none_no-self-col_00007.csv; from
  // 100000 on they take six.
  std::snprintf(number, sizeof number, "%05i", n);
  return header.methodKey + "_" + std::to_string(header.blockSize) + "_" + header.overlapTestKey + "_" +
         header.hashingKey + "_" + (header.selfCollisions ? "self-col" : "no-self-col") + "_" + number + ".csv";
}

void writeHeader(std::ostream& out, const BenchmarkHeader& header) {
  out << "scene name, " << header.sceneName << '\n';
  out << "algorithm, " << header.methodKey << '\n';
  out << "cuda block size, " << header.blockSize << '\n';
  out << "overlap test, " << header.overlapTestKey << '\n';
  out << "self collisions, " << (header.selfCollisions ? "yes" : "no") << '\n';
  out << "hashing algorithm, " << header.hashingKey << '\n';
  if (header.computeGlobalDataTime) out << "compute global data time, " << *header.computeGlobalDataTime << '\n';
  out << "#frames, " << header.frameCount << '\n';
  out << "runs per frame, " << header.runsPerFrame << '\n';
  out << "#tetsA, " << header.tetsA << '\n';
  out << "#tetsB, " << header.tetsB << '\n';
  out << "#verticesA, " << header.verticesA << '\n';
  out << "#verticesB, " << header.verticesB << '\n';
  out << '\n';
}

void writeRows(std::ostream& out, const BenchmarkHeader& header, const BenchmarkRecording& recording) {
  out << "frame";
  for (const std::string& column : header.columns) out << ", " << column;
  out << '\n';
  // Column names come from the header but their count comes from the recording, so both must
  // describe the same columns; frames are numbered from 1.
  for (int frame = 0; frame < recording.frames(); ++frame) {
    out << frame + 1;
    for (int column = 0; column < recording.columns(); ++column) out << ", " << recording.mean(frame, column);
    out << '\n';
  }
}

std::optional<std::string> openFailure() {
  std::cout << "ERROR opening benchmark file! Aborting..." << std::flush;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> nextBenchmarkPath(const std::string& folder, const BenchmarkHeader& header) {
  const std::string directory = folder + "/benchmark_data/";
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    const std::string path = directory + fileName(header, n);
    std::error_code error;
    const bool exists = fs::exists(path, error);
    // A path whose existence cannot be checked ends the search rather than being taken as free.
    if (error) return std::nullopt;
    if (!exists) return path;
  }
  return std::nullopt;
}

std::optional<std::string> writeBenchmarkFile(const std::string& folder, const BenchmarkHeader& header,
                                              const BenchmarkRecording& recording) {
  std::error_code error;
  // create_directory makes one level only, so folder must already exist; a directory that is
  // already there is not an error.
  fs::create_directory(folder + "/benchmark_data", error);
  if (error) return openFailure();
  const std::optional<std::string> path = nextBenchmarkPath(folder, header);
  if (!path) return openFailure();
  std::ofstream out(*path);
  if (!out) return openFailure();
  writeHeader(out, header);
  writeRows(out, header, recording);
  // Closing flushes the stream, and the check after it catches writes that failed.
  out.close();
  if (!out) return openFailure();
  return path;
}

}  // namespace vorx::demo
