#pragma once
// Splits the flat index t of a one-thread-per-pair launch into (i, j) with
// t = i * columns + j, without a 64-bit integer division per thread (tens of
// instructions on a GPU, tens of cycles on a CPU): a double multiplication
// gives i to within one, and one integer step corrects it.

#include <cstdint>

#include "vorx_device/runtime.hpp"

namespace vorx::cuda {

struct PairIndexer {
  std::uint32_t columns;
  double inverseColumns;
  /// Up to 2^52 pairs the double estimate is off by at most one; beyond, divide.
  bool estimate;

  static PairIndexer forPairs(std::uint32_t columns, std::uint64_t pairCount) {
    return {columns, columns != 0 ? 1.0 / static_cast<double>(columns) : 0.0, pairCount <= (1ull << 52)};
  }

  __host__ __device__ __forceinline__ void split(std::uint64_t t, std::uint32_t& i, std::uint32_t& j) const {
    if (!estimate) {
      i = static_cast<std::uint32_t>(t / columns);
      j = static_cast<std::uint32_t>(t % columns);
      return;
    }
    std::uint64_t row = static_cast<std::uint64_t>(static_cast<double>(t) * inverseColumns);
    std::uint64_t start = row * columns;
    if (start > t) {
      --row;
      start -= columns;
    } else if (t - start >= columns) {
      ++row;
      start += columns;
    }
    i = static_cast<std::uint32_t>(row);
    j = static_cast<std::uint32_t>(t - start);
  }
};

}  // namespace vorx::cuda
