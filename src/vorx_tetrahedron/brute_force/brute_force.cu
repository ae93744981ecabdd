#include "vorx_tetrahedron/brute_force/brute_force.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/bounding_box.hpp"
#include "vorx_tetrahedron/brute_force/brute_force_kernels.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/device_timer.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"
#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"

namespace vorx::wrapper_cuda {

unsigned int maxPairLaunchBlocks = 2147483647u;

namespace {

unsigned int pairBlocks(std::uint64_t pairCount, unsigned int blockSize) {
  const std::uint64_t blocks = blocksFor64(pairCount, blockSize);
  return static_cast<unsigned int>(blocks < maxPairLaunchBlocks ? blocks : maxPairLaunchBlocks);
}

void launchSelfCollision(BruteForceShape shape, CollObjCuda* object, NarrowPhaseChoice narrow, unsigned int* selfPairs,
                         unsigned int requestedBlockSize) {
  const unsigned int blockSize = NarrowPhasePolicy::threadsFor(requestedBlockSize);
  const unsigned int n = object->m_data.numIndices;
  if (shape == BruteForceShape::kLoop) {
    cuda::launchCheckSelfCollision(dim3(blocksFor(n, blockSize)), dim3(blockSize), object->d_data, narrow, selfPairs);
  } else {
    const std::uint64_t pairCount = static_cast<std::uint64_t>(n) * n;
    cuda::launchCheckSelfCollisionNoLoop(dim3(pairBlocks(pairCount, blockSize)), dim3(blockSize), pairCount,
                                         object->d_data, narrow, selfPairs, cuda::PairIndexer::forPairs(n, pairCount));
  }
}

void launchPairs(BruteForceShape shape, CollObjCuda* A, CollObjCuda* B, NarrowPhaseChoice narrow, unsigned int* pairs,
                 unsigned int requestedBlockSize) {
  const unsigned int blockSize = NarrowPhasePolicy::threadsFor(requestedBlockSize);
  const unsigned int numA = A->m_data.numIndices;
  const unsigned int numB = B->m_data.numIndices;
  if (shape == BruteForceShape::kLoop) {
    cuda::launchCheckCollision(dim3(blocksFor(numA, blockSize)), dim3(blockSize), A->d_data, B->d_data, narrow, pairs);
  } else {
    const std::uint64_t pairCount = static_cast<std::uint64_t>(numA) * numB;
    cuda::launchCheckCollisionNoLoop(dim3(pairBlocks(pairCount, blockSize)), dim3(blockSize), pairCount, A->d_data,
                                     B->d_data, narrow, pairs, cuda::PairIndexer::forPairs(numB, pairCount));
  }
}

void reportLaunchError() {
  device::synchronize();
  const cudaError_t error = cudaGetLastError();
  if (error != cudaSuccess) std::printf("CUDA error: %s\n", cudaGetErrorString(error));
}

unsigned int read(const unsigned int* counter) {
  unsigned int value = 0;
  cudaMemcpy(&value, counter, sizeof(unsigned int), cudaMemcpyDeviceToHost);
  return value;
}

/// The specified entry points keep their single-threaded shape: the box
/// pass and the counts go through the calling thread's view.
void detectOnView(BruteForceShape shape, CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision,
                  unsigned int blockSize) {
  requireBlockSize(blockSize);
  auto counters = DeviceBuffer<BruteForceCounters>::allocate(1);
  BruteForceReport report = viewedReport();
  detect(shape, A, B, BoxPass{0.0f, bbIntersectionMin[0], bbIntersectionMax[0]}, counters.get(), overlapTest,
         selfCollision, blockSize, report);
  publishReport(report);
}

}  // namespace

void detect(BruteForceShape shape, CollObjCuda* A, CollObjCuda* B, const BoxPass& boxes,
            BruteForceCounters* d_counters, int overlapTest, bool selfCollision, unsigned int blockSize,
            BruteForceReport& report) {
  requireBlockSize(blockSize);
  const bool boxesOverlap = boxes.overlap();
  if (!boxesOverlap) {
    report.timeCollisionCheck = 0.0f;
    report.pairs = 0;
    if (!selfCollision) {
      report.selfPairsA = 0;
      report.selfPairsB = 0;
      return;
    }
  }
  const NarrowPhaseChoice narrow = narrowPhaseChoice(overlapTest);

  if (selfCollision) {
    report.timeSelfCollisionCheck = timeOnDevice([&] {
      cudaMemset(&d_counters->selfPairsA, 0, 2 * sizeof(unsigned int));
      launchSelfCollision(shape, A, narrow, &d_counters->selfPairsA, blockSize);
      VORX_CHECK_CUDA(device::synchronize());
      launchSelfCollision(shape, B, narrow, &d_counters->selfPairsB, blockSize);
      report.selfPairsA = read(&d_counters->selfPairsA);
      report.selfPairsB = read(&d_counters->selfPairsB);
    });
  }
  if (boxesOverlap) {
    report.timeCollisionCheck = timeOnDevice([&] {
      cudaMemset(&d_counters->pairs, 0, sizeof(unsigned int));
      launchPairs(shape, A, B, narrow, &d_counters->pairs, blockSize);
      report.pairs = read(&d_counters->pairs);
    });
    reportLaunchError();
  }
}

BruteForceReport viewedReport() {
  return {m_timeCollisionCheck, m_timeSelfCollisionCheck, numCollisionPairs, numSelfColPairsA, numSelfColPairsB};
}

void publishReport(const BruteForceReport& report) {
  m_timeCollisionCheck = report.timeCollisionCheck;
  m_timeSelfCollisionCheck = report.timeSelfCollisionCheck;
  numCollisionPairs = report.pairs;
  numSelfColPairsA = report.selfPairsA;
  numSelfColPairsB = report.selfPairsB;
}

void checkCollision(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision, unsigned int blockSize) {
  detectOnView(BruteForceShape::kLoop, A, B, overlapTest, selfCollision, blockSize);
}

void checkCollisionNoLoop(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision,
                          unsigned int blockSize) {
  detectOnView(BruteForceShape::kNoLoop, A, B, overlapTest, selfCollision, blockSize);
}

}  // namespace vorx::wrapper_cuda
