#include "vorx_tetrahedron/brute_force/brute_force.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/bounding_box.hpp"
#include "vorx_tetrahedron/brute_force/brute_force_kernels.cuh"
#include "vorx_tetrahedron/common/counter_helpers.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/device_timer.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"

namespace vorx::wrapper_cuda {

unsigned int maxPairLaunchBlocks = 2147483647u;

namespace {

enum class LaunchShape { kLoop, kNoLoop };

unsigned int pairBlocks(std::uint64_t pairCount, unsigned int blockSize) {
  const std::uint64_t blocks = blocksFor64(pairCount, blockSize);
  return static_cast<unsigned int>(blocks < maxPairLaunchBlocks ? blocks : maxPairLaunchBlocks);
}

void launchSelfCollision(LaunchShape shape, CollObjCuda* object, OverlapTestFn test, bool isFirstObject,
                         unsigned int blockSize) {
  const unsigned int n = object->m_data.numIndices;
  if (shape == LaunchShape::kLoop) {
    cuda::launchCheckSelfCollision(dim3(blocksFor(n, blockSize)), dim3(blockSize), object->d_data, test,
                                   isFirstObject);
  } else {
    const std::uint64_t pairCount = static_cast<std::uint64_t>(n) * n;
    cuda::launchCheckSelfCollisionNoLoop(dim3(pairBlocks(pairCount, blockSize)), dim3(blockSize), pairCount,
                                         object->d_data, test, isFirstObject,
                                         cuda::PairIndexer::forPairs(n, pairCount));
  }
}

void launchPairs(LaunchShape shape, CollObjCuda* A, CollObjCuda* B, OverlapTestFn test, unsigned int blockSize) {
  const unsigned int numA = A->m_data.numIndices;
  const unsigned int numB = B->m_data.numIndices;
  if (shape == LaunchShape::kLoop) {
    cuda::launchCheckCollision(dim3(blocksFor(numA, blockSize)), dim3(blockSize), A->d_data, B->d_data, test);
  } else {
    const std::uint64_t pairCount = static_cast<std::uint64_t>(numA) * numB;
    cuda::launchCheckCollisionNoLoop(dim3(pairBlocks(pairCount, blockSize)), dim3(blockSize), pairCount, A->d_data,
                                     B->d_data, test, cuda::PairIndexer::forPairs(numB, pairCount));
  }
}

void reportLaunchError() {
  cudaDeviceSynchronize();
  const cudaError_t error = cudaGetLastError();
  if (error != cudaSuccess) std::printf("CUDA error: %s\n", cudaGetErrorString(error));
}

void detect(LaunchShape shape, CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision,
            unsigned int blockSize) {
  requireBlockSize(blockSize);
  const bool boxesOverlap = objBBoxOverlap();
  if (!boxesOverlap) {
    m_timeCollisionCheck = 0.0f;
    numCollisionPairs = 0;
    if (!selfCollision) {
      numSelfColPairsA = 0;
      numSelfColPairsB = 0;
      return;
    }
  }
  const OverlapTestFn test = overlapTestFunction(overlapTest);

  if (selfCollision) {
    m_timeSelfCollisionCheck = timeOnDevice([&] {
      cuda::resetSelfColCountGPU();
      launchSelfCollision(shape, A, test, true, blockSize);
      VORX_CHECK_CUDA(cudaDeviceSynchronize());
      launchSelfCollision(shape, B, test, false, blockSize);
      cuda::getSelfColCountsGPU();
    });
  }
  if (boxesOverlap) {
    m_timeCollisionCheck = timeOnDevice([&] {
      cuda::resetColCountGPU();
      launchPairs(shape, A, B, test, blockSize);
      cuda::getColCountGPU();
    });
    reportLaunchError();
  }
}

}  // namespace

void checkCollision(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision, unsigned int blockSize) {
  detect(LaunchShape::kLoop, A, B, overlapTest, selfCollision, blockSize);
}

void checkCollisionNoLoop(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision,
                          unsigned int blockSize) {
  detect(LaunchShape::kNoLoop, A, B, overlapTest, selfCollision, blockSize);
}

}  // namespace vorx::wrapper_cuda
