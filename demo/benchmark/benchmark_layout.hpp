#pragma once
// What a benchmark records: the keys that name its settings in file names
// and headers, and the columns it records per query, in recording order.

#include <string>
#include <vector>

namespace vorx::demo {

/// Detection methods, as the demo numbers them.
enum Method : int {
  kMethodCpu = 0,
  kMethodGpuLoop = 1,
  kMethodVorxThrust = 2,
  kMethodGpuNoLoop = 3,
  kMethodVorxNoPairs = 5,
};

/// The settings a benchmark's file name and columns depend on.
struct BenchmarkSettings {
  int method = kMethodVorxThrust;
  int overlapTest = 0;
  unsigned blockSize = 128;
  int hashingAlgorithm = 0;
  bool selfCollisions = false;
};

std::string methodKey(int method);        ///< "gpu-loop", "gpu-no-loop", "vorx-no-pairs", "vorx-thrust"
std::string overlapTestKey(int overlapTest);  ///< "sat", "sat-mtv", "gjk", "sat-no-edges"
/// "djb2", "simple-hash", "morton-layered", "fnv-1a" for the grid methods; "none" otherwise.
std::string hashingKey(int method, int hashingAlgorithm);

bool isGridMethod(int method);

/// What a benchmark records per query.
enum class Column {
  kHostTime,
  kDeviceTime,
  kBBoxTime,
  kPopulateTime,
  kSelfCollisionTime,
  kFindPairsTime,
  kSortPairsTime,
  kCollisionTime,
  kCollidingA,
  kCollidingB,
  kPotentialPairsWithDuplicates,
  kPotentialPairs,
  kCollisionPairs,
  kSelfCollisionPairsA,
  kSelfCollisionPairsB,
};

/// The recorded columns of a method, in recording (and file) order.
std::vector<Column> benchmarkColumnIds(int method, bool selfCollisions);

/// A column's title in the file, e.g. "host time".
std::string columnName(Column column);

/// The titles of benchmarkColumnIds(method, selfCollisions).
std::vector<std::string> benchmarkColumns(int method, bool selfCollisions);

}  // namespace vorx::demo
