// Benchmark files as the demo and quorvel-bench write them: names that never
// overwrite, the header block, the columns of each method, run means, the
// bounds of the recording, and files that cannot be created.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "benchmark/benchmark_file.hpp"
#include "benchmark/benchmark_layout.hpp"
#include "temporary_directory.hpp"

namespace vorx::testing {
namespace {

using namespace vorx::demo;

// Builds the header that every test writes, with fixed scene counts. Only grid methods get a
// compute global data time, which gives their files one more header line than the others (14
// against 13, counting the blank line).
BenchmarkHeader headerFor(const BenchmarkSettings& settings, int frames, int runs) {
  BenchmarkHeader header;
  header.sceneName = "Pass Through Armadillos";
  header.methodKey = methodKey(settings.method);
  header.blockSize = settings.blockSize;
  header.overlapTestKey = overlapTestKey(settings.overlapTest);
  header.selfCollisions = settings.selfCollisions;
  header.hashingKey = hashingKey(settings.method, settings.hashingAlgorithm);
  if (isGridMethod(settings.method)) header.computeGlobalDataTime = 1.5f;
  header.frameCount = frames;
  header.runsPerFrame = runs;
  header.tetsA = 4094;
  header.tetsB = 4000;
  header.verticesA = 1441;
  header.verticesB = 1400;
  header.columns = benchmarkColumns(settings.method, settings.selfCollisions);
  return header;
}

// Reads the file back one line at a time, without line ends. A file that cannot be opened yields
// no lines, so a size check against it fails instead of throwing.
std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Counts fields as the ", " separators plus one: "1, 1.5, 1.5" gives 3, and an empty line gives 1.
std::size_t fieldCount(const std::string& line) {
  std::size_t fields = 1;
  for (std::size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", at + 2)) ++fields;
  return fields;
}

// The settings read as method, overlap test, block size, hashing algorithm and self collisions.
// Here overlap test 0 gives "sat", and gpu-loop, not being a grid method, gives hashing "none".
// The second write to the same folder must take the next number, 00002, under benchmark_data.
TEST(BenchmarkFile, NamesNumberedFilesAndNeverOverwrites) {
  TemporaryDirectory directory;
  const std::string folder = directory.root() + "/assets/animations/pass_through_armadillos";
  std::filesystem::create_directories(folder);
  const BenchmarkSettings settings{kMethodGpuLoop, 0, 128, 0, false};
  const BenchmarkHeader header = headerFor(settings, 2, 1);
  const BenchmarkRecording recording(2, static_cast<int>(header.columns.size()), 1);

  const auto first = writeBenchmarkFile(folder, header, recording);
  const auto second = writeBenchmarkFile(folder, header, recording);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, folder + "/benchmark_data/gpu-loop_128_sat_none_no-self-col_00001.csv");
  EXPECT_EQ(*second, folder + "/benchmark_data/gpu-loop_128_sat_none_no-self-col_00002.csv");
}

// For hashingKey, an index past the known ones (9) gives "none", and so does any hash index with a
// method that does not hash (method 1).
TEST(BenchmarkFile, KeysOfEverySetting) {
  EXPECT_EQ(methodKey(3), "gpu-no-loop");
  EXPECT_EQ(methodKey(5), "vorx-no-pairs");
  EXPECT_EQ(methodKey(4), "vorx-thrust");
  EXPECT_EQ(overlapTestKey(8), "sat-no-edges");
  EXPECT_EQ(overlapTestKey(1), "sat-mtv");
  EXPECT_EQ(overlapTestKey(2), "gjk");
  EXPECT_EQ(overlapTestKey(7), "sat");
  EXPECT_EQ(hashingKey(2, 0), "djb2");
  EXPECT_EQ(hashingKey(5, 1), "simple-hash");
  EXPECT_EQ(hashingKey(2, 2), "morton-layered");
  EXPECT_EQ(hashingKey(5, 3), "fnv-1a");
  EXPECT_EQ(hashingKey(2, 9), "none");
  EXPECT_EQ(hashingKey(1, 3), "none");
}

struct LayoutCase {
  int method;
  bool selfCollisions;
  std::size_t fields;  // per data row, "frame" included
};

// Each case's field count is 1 for "frame" plus the method's columns. For methods 2, 5 and 3, self
// collisions add three columns each: 12 to 15, 8 to 11, 7 to 10.
TEST(BenchmarkFile, DataRowsCarryTheMethodsColumns) {
  const LayoutCase cases[] = {{2, true, 1 + 15}, {2, false, 1 + 12}, {5, false, 1 + 8}, {5, true, 1 + 11},
                              {1, false, 1 + 7}, {3, false, 1 + 7},  {3, true, 1 + 10}};
  for (const LayoutCase& c : cases) {
    TemporaryDirectory directory;
    const BenchmarkSettings settings{c.method, 0, 64, 0, c.selfCollisions};
    const BenchmarkHeader header = headerFor(settings, 3, 1);
    const auto path = writeBenchmarkFile(directory.root(), header, {3, static_cast<int>(header.columns.size()), 1});
    ASSERT_TRUE(path);
    const std::vector<std::string> file = lines(*path);
    // The header block ends with a blank line, which headerLines counts, so file[headerLines] is
    // the column-name row.
    const std::size_t headerLines = isGridMethod(c.method) ? 14 : 13;
    // The header block, one column-name row, and one data row for each of the 3 frames.
    ASSERT_EQ(file.size(), headerLines + 1 + 3) << c.method;
    EXPECT_EQ(fieldCount(file[headerLines]), c.fields) << file[headerLines];
    for (std::size_t row = headerLines + 1; row < file.size(); ++row) EXPECT_EQ(fieldCount(file[row]), c.fields);
  }
}

// Frame 1's runs hold 1 and 2, whose mean is 1.5. Frame 2 has only its second run recorded, as 2,
// and is written as 1: the unrecorded run counts as zero and the mean divides by runs per frame.
// Frames are numbered from 1 in the file.
TEST(BenchmarkFile, WritesTheHeaderAndTheMeansOfTheRuns) {
  TemporaryDirectory directory;
  const BenchmarkSettings settings{kMethodVorxThrust, 1, 256, 3, true};
  const BenchmarkHeader header = headerFor(settings, 2, 2);
  BenchmarkRecording recording(2, static_cast<int>(header.columns.size()), 2);
  std::vector<float> row(header.columns.size(), 1.0f);
  recording.record(0, 0, row);
  std::fill(row.begin(), row.end(), 2.0f);
  recording.record(0, 1, row);
  recording.record(1, 1, row);

  const auto path = writeBenchmarkFile(directory.root(), header, recording);
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path).filename(), "vorx-thrust_256_sat-mtv_fnv-1a_self-col_00001.csv");
  const std::vector<std::string> expected = {
      "scene name, Pass Through Armadillos",
      "algorithm, vorx-thrust",
      "cuda block size, 256",
      "overlap test, sat-mtv",
      "self collisions, yes",
      "hashing algorithm, fnv-1a",
      "compute global data time, 1.5",
      "#frames, 2",
      "runs per frame, 2",
      "#tetsA, 4094",
      "#tetsB, 4000",
      "#verticesA, 1441",
      "#verticesB, 1400",
      "",
      "frame, host time, device time, bbox time, grid populate time, self collision time, find all pairs time, "
      "sort pairs time, collision time, col tets A to B, col tets B to A, potential pairs w. dup, potential pairs, "
      "collision pairs, self collision pairs A, self collision pairs B",
      "1, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5",
      "2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1"};
  EXPECT_EQ(lines(*path), expected);
}

// A frame or run outside 0..count-1, negative included, is refused with false and stores nothing.
TEST(BenchmarkFile, RecordingStaysInsideItsStorage) {
  BenchmarkRecording recording(2, 3, 2);
  EXPECT_FALSE(recording.record(2, 0, {1, 2, 3}));
  EXPECT_FALSE(recording.record(0, 2, {1, 2, 3}));
  EXPECT_FALSE(recording.record(-1, 0, {1, 2, 3}));
  // A row longer than the storage (a method changed mid-run) keeps its first columns.
  EXPECT_TRUE(recording.record(1, 1, {4, 5, 6, 7, 8, 9}));
  // value takes frame, column, run: column 2 of the long row is 6.
  EXPECT_EQ(recording.value(1, 2, 1), 6.0f);
  // Frame 1, column 0 holds 4 in run 1 and zero in the unrecorded run 0, so (0 + 4) / 2 = 2. With
  // zero runs per frame the mean is 0 rather than a division by zero.
  EXPECT_EQ(recording.mean(1, 0), 2.0f);
  EXPECT_EQ(BenchmarkRecording(2, 3, 0).mean(0, 0), 0.0f);
}

// A folder whose parent is missing and a folder path that names a plain file must both fail the
// same way: an empty result and the message on stdout, with no exception.
TEST(BenchmarkFile, UncreatableFileIsReportedNotThrown) {
  TemporaryDirectory directory;
  const std::string notADirectory = directory.write("plain_file", "x");
  const BenchmarkHeader header = headerFor({kMethodGpuLoop, 0, 128, 0, false}, 1, 1);
  const BenchmarkRecording recording(1, 7, 1);
  for (const std::string& folder : {directory.root() + "/missing/parent", notADirectory}) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(writeBenchmarkFile(folder, header, recording)) << folder;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR opening benchmark file! Aborting...");
  }
}

}  // namespace
}  // namespace vorx::testing
