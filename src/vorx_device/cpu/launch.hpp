#pragma once
// Kernel launches on the host.
//
// A launch spreads whole blocks over the device's workers (runs of blocks,
// never one task per logical thread; worker_pool.hpp) and, inside a block,
// runs the logical threads one after the other. The kernel is a template argument, so the call in the
// thread loop is direct and small kernels inline into it.
//
// Block-cooperative kernels (shared memory and barriers) are launched with
// launchCooperative: the kernel body runs once per block, on one worker, and
// is written as phases with forEachThreadOfBlock. Its VORX_BLOCK_SHARED arrays
// are then that worker's locals, and the end of each phase is the barrier.

#include <algorithm>
#include <cstdint>

#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/runtime.hpp"
#include "vorx_device/cpu/thread_index.hpp"
#include "vorx_device/cpu/worker_pool.hpp"

namespace vorx::device {
namespace cpu {

/// Checks a launch configuration as CUDA would. Returns false when the launch
/// must not run: refused (recorded for cudaGetLastError) or without blocks.
bool acceptLaunch(const dim3& grid, const dim3& block);

/// Records a refused launch configuration for cudaGetLastError.
void refuseLaunch();

/// Blocks a worker takes at a time, so that workers stay busy without paying
/// a scheduling step per block.
std::int64_t blocksPerChunk(std::int64_t numBlocks);

inline uint3 blockIndexOf(std::int64_t flatBlock, const dim3& grid) {
  const auto x = static_cast<std::uint64_t>(flatBlock) % grid.x;
  const auto yz = static_cast<std::uint64_t>(flatBlock) / grid.x;
  return uint3{static_cast<unsigned>(x), static_cast<unsigned>(yz % grid.y), static_cast<unsigned>(yz / grid.y)};
}

inline std::int64_t blockCount(const dim3& grid) {
  return static_cast<std::int64_t>(grid.x) * grid.y * grid.z;
}

// Arguments and shape arrive by value: as locals of the block loop they cannot
// alias the index stores, so the compiler keeps them in registers. `flatten`
// inlines the kernel into the loop wherever its body is visible: a call per
// logical thread would cost more than many kernels' whole work.
template <auto Kernel, typename... Args>
__attribute__((flatten)) inline void runThreadsOfBlock(const dim3 block, const Args... args) {
  if (block.y == 1 && block.z == 1) {  // the library's only shape: keep its loop minimal
    threadIdx = uint3{0, 0, 0};
    // Unrolled: the index loads of a small kernel cannot leave the loop (the
    // compiler does not move %fs-relative accesses), so spread the loop's own cost.
#pragma GCC unroll 4
    for (unsigned x = 0; x < block.x; ++x) {
      threadIdx.x = x;
      Kernel(args...);
    }
    return;
  }
  for (unsigned z = 0; z < block.z; ++z) {
    for (unsigned y = 0; y < block.y; ++y) {
      for (unsigned x = 0; x < block.x; ++x) {
        threadIdx = uint3{x, y, z};
        Kernel(args...);
      }
    }
  }
}

template <typename BlockBody>
inline void forEachBlock(const dim3& grid, const dim3& block, const BlockBody& body) {
  const std::int64_t numBlocks = blockCount(grid);
  const int workers = static_cast<int>(std::min<std::int64_t>(workerCount(), numBlocks));
  parallelUnits(numBlocks, blocksPerChunk(numBlocks), workers, [&](std::int64_t first, std::int64_t last) {
    gridDim = grid;
    blockDim = block;
    for (std::int64_t b = first; b < last; ++b) {
      blockIdx = blockIndexOf(b, grid);
      body();
    }
  });
}

}  // namespace cpu

/// Runs Kernel over grid x block logical threads; the host counterpart of
/// Kernel<<<grid, block>>>(args...). Returns when every block has run.
template <auto Kernel, typename... Args>
inline void launch(dim3 grid, dim3 block, const Args&... args) {
  if (!cpu::acceptLaunch(grid, block)) return;
  cpu::forEachBlock(grid, block, [&] { cpu::runThreadsOfBlock<Kernel>(block, args...); });
}

/// Runs a block-cooperative Kernel: its body runs once per block (with
/// threadIdx 0) and steps through the block's threads with
/// forEachThreadOfBlock. Blocks must be one-dimensional.
template <auto Kernel, typename... Args>
inline void launchCooperative(dim3 grid, dim3 block, const Args&... args) {
  if (block.y != 1 || block.z != 1) {
    cpu::refuseLaunch();
    return;
  }
  if (!cpu::acceptLaunch(grid, block)) return;
  cpu::forEachBlock(grid, block, [&] {
    threadIdx = uint3{0, 0, 0};
    Kernel(args...);
  });
}

/// One phase of a cooperative kernel: every thread of the block runs
/// body(threadIndex), and all of them finish before the next phase starts.
template <typename Body>
inline void forEachThreadOfBlock(const Body& body) {
  const unsigned n = blockDim.x;
  for (unsigned t = 0; t < n; ++t) {
    threadIdx.x = t;
    body(t);
  }
  threadIdx.x = 0;
}

}  // namespace vorx::device
