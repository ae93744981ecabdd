// Launch configuration checks and the per-worker kernel indices.

#include "vorx_device/cpu/launch.hpp"

#include <algorithm>

#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/errors.hpp"

__attribute__((tls_model("initial-exec"))) __thread vorx::device::cpu::KernelIndices vorxKernelIndices = {{0, 0, 0}, {0, 0, 0}, dim3(1), dim3(1)};

namespace vorx::device::cpu {

namespace {

constexpr unsigned kMaxThreadsPerBlock = 1024;
constexpr unsigned kMaxBlockDimXY = 1024;
constexpr unsigned kMaxBlockDimZ = 64;
constexpr unsigned kMaxGridDimX = 2147483647u;
constexpr unsigned kMaxGridDimYZ = 65535u;

// Many chunks per worker, so that a worker that finishes early takes over
// blocks of a slower one. The work of a launch is rarely even: the grid's
// tetrahedra are numbered in spatial order, and the walks that find anything
// are those where the meshes meet, a few runs of blocks. With eight chunks
// per worker one chunk could hold most of a walk's work; a chunk costs the
// workers one shared atomic increment.
constexpr std::int64_t kChunksPerWorker = 64;

bool isValidBlock(const dim3& block) {
  const unsigned long long threads = 1ull * block.x * block.y * block.z;
  return threads != 0 && threads <= kMaxThreadsPerBlock && block.x <= kMaxBlockDimXY && block.y <= kMaxBlockDimXY &&
         block.z <= kMaxBlockDimZ;
}

bool isValidGrid(const dim3& grid) {
  return grid.x <= kMaxGridDimX && grid.y <= kMaxGridDimYZ && grid.z <= kMaxGridDimYZ;
}

}  // namespace

void refuseLaunch() { recordError(cudaErrorInvalidConfiguration); }

bool acceptLaunch(const dim3& grid, const dim3& block) {
  if (!isValidBlock(block) || !isValidGrid(grid)) {
    refuseLaunch();
    return false;
  }
  return grid.x != 0 && grid.y != 0 && grid.z != 0;
}

std::int64_t blocksPerChunk(std::int64_t numBlocks) {
  const std::int64_t chunks = kChunksPerWorker * std::max(1, workerCount());
  return std::max<std::int64_t>(1, numBlocks / chunks);
}

}  // namespace vorx::device::cpu
