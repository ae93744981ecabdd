#pragma once
// The one launch shape of the library: one-dimensional grids of
// ceil(items / threads per block) blocks.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorx {

/// Most threads per block of a detection launch (CUDA's limit).
inline constexpr unsigned kMaxBlockSize = 1024;

/// Throws std::invalid_argument for a detection block size CUDA would
/// refuse, before anything is launched.
inline void requireBlockSize(unsigned blockSize) {
  if (blockSize == 0 || blockSize > kMaxBlockSize) {
    throw std::invalid_argument("blockSize must be between 1 and 1024, not " + std::to_string(blockSize));
  }
}

/// ceil(items / threadsPerBlock); computed in 64 bits so that no item count
/// near 2^32 wraps around to a small grid.
constexpr unsigned blocksFor(unsigned items, unsigned threadsPerBlock) {
  return static_cast<unsigned>((static_cast<std::uint64_t>(items) + threadsPerBlock - 1) / threadsPerBlock);
}

/// The same for 64-bit work counts (one thread per tetrahedron pair).
constexpr std::uint64_t blocksFor64(std::uint64_t items, unsigned threadsPerBlock) {
  return items / threadsPerBlock + (items % threadsPerBlock != 0 ? 1 : 0);
}

}  // namespace vorx
