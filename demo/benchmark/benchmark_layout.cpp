/*
 * Maps the demo's numeric method, overlap test and hashing settings to the keys used in benchmark
 * file names, and decides which columns a benchmark records and what they are called.
 */
#include "benchmark/benchmark_layout.hpp"

namespace vorx::demo {

std::string methodKey(int method) {
  switch (method) {
    case kMethodGpuLoop: return "gpu-loop";
    case kMethodGpuNoLoop: return "gpu-no-loop";
    case kMethodVorxNoPairs: return "vorx-no-pairs";
    // kMethodVorxThrust and any unknown method both map here.
    default: return "vorx-thrust";
  }
}

std::string overlapTestKey(int overlapTest) {
  switch (overlapTest) {
    case 8: return "sat-no-edges";
    case 1: return "sat-mtv";
    case 2: return "gjk";
    // Any value other than 8, 1 and 2 is written as sat.
    default: return "sat";
  }
}

bool isGridMethod(int method) { return method == kMethodVorxThrust || method == kMethodVorxNoPairs; }

std::string hashingKey(int method, int hashingAlgorithm) {
  // Only the grid methods hash, so every other method gets "none" whatever hashingAlgorithm holds.
  if (!isGridMethod(method)) return "none";
  switch (hashingAlgorithm) {
    case 0: return "djb2";
    case 3: return "fnv-1a";
    case 2: return "morton-layered";
    case 1: return "simple-hash";
    default: return "none";
  }
}

// benchmarkColumns keeps this order. Traced for kMethodVorxThrust with self collisions, it gives
// 15 columns: host, device and bbox time, populate, self collision time, find and sort pairs,
// collision time, both colliding counts, both potential-pair counts, collision pairs, then both
// self collision pair counts. kMethodGpuLoop without self collisions gives 7.
std::vector<Column> benchmarkColumnIds(int method, bool selfCollisions) {
  const bool grid = isGridMethod(method);
  const bool pairList = method == kMethodVorxThrust;
  std::vector<Column> columns = {Column::kHostTime, Column::kDeviceTime, Column::kBBoxTime};
  if (grid) columns.push_back(Column::kPopulateTime);
  if (selfCollisions) columns.push_back(Column::kSelfCollisionTime);
  if (pairList) columns.insert(columns.end(), {Column::kFindPairsTime, Column::kSortPairsTime});
  columns.insert(columns.end(), {Column::kCollisionTime, Column::kCollidingA, Column::kCollidingB});
  if (pairList) columns.insert(columns.end(), {Column::kPotentialPairsWithDuplicates, Column::kPotentialPairs});
  columns.push_back(Column::kCollisionPairs);
  if (selfCollisions) columns.insert(columns.end(), {Column::kSelfCollisionPairsA, Column::kSelfCollisionPairsB});
  return columns;
}

std::string columnName(Column column) {
  switch (column) {
    case Column::kHostTime: return "host time";
    case Column::kDeviceTime: return "device time";
    case Column::kBBoxTime: return "bbox time";
    case Column::kPopulateTime: return "grid populate time";
    case Column::kSelfCollisionTime: return "self collision time";
    case Column::kFindPairsTime: return "find all pairs time";
    case Column::kSortPairsTime: return "sort pairs time";
    case Column::kCollisionTime: return "collision time";
    case Column::kCollidingA: return "col tets A to B";
    case Column::kCollidingB: return "col tets B to A";
    case Column::kPotentialPairsWithDuplicates: return "potential pairs w. dup";
    case Column::kPotentialPairs: return "potential pairs";
    case Column::kCollisionPairs: return "collision pairs";
    case Column::kSelfCollisionPairsA: return "self collision pairs A";
    case Column::kSelfCollisionPairsB: return "self collision pairs B";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::vector<std::string> benchmarkColumns(int method, bool selfCollisions) {
  std::vector<std::string> names;
  for (Column column : benchmarkColumnIds(method, selfCollisions)) names.push_back(columnName(column));
  return names;
}

}  // namespace vorx::demo
