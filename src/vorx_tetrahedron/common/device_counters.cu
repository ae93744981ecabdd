#include <cstdio>

#include "vorx_tetrahedron/common/counter_helpers.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/device_counters.cuh"
#include "vorx_tetrahedron/common/host_globals.hpp"

namespace vorx::cuda {

__device__ unsigned int collisionCountGPU = 0;
__device__ unsigned int selfCollisionCountGPUA = 0;
__device__ unsigned int selfCollisionCountGPUB = 0;
__device__ unsigned int collisionCountVORX = 0;
__device__ unsigned int col_counter = 0;

// Counter accesses ignore their results: a failure leaves the old value.
template <typename Symbol>
void resetCounter(Symbol& counter) {
  void* address = nullptr;
  cudaGetSymbolAddress(&address, counter);
  cudaMemset(address, 0, sizeof(unsigned int));
}

template <typename Symbol>
unsigned int readCounter(Symbol& counter) {
  void* address = nullptr;
  unsigned int value = 0;
  cudaGetSymbolAddress(&address, counter);
  cudaMemcpy(&value, address, sizeof(unsigned int), cudaMemcpyDeviceToHost);
  return value;
}

void resetColCountGPU() { resetCounter(collisionCountGPU); }

void resetSelfColCountGPU() {
  resetCounter(selfCollisionCountGPUA);
  resetCounter(selfCollisionCountGPUB);
}

void getColCountGPU() { wrapper_cuda::numCollisionPairs = readCounter(collisionCountGPU); }

void getSelfColCountsGPU() {
  wrapper_cuda::numSelfColPairsA = readCounter(selfCollisionCountGPUA);
  wrapper_cuda::numSelfColPairsB = readCounter(selfCollisionCountGPUB);
}

void printSelfColCountGPU() {
  std::printf("Self Collision Count A GPU: %i\n", static_cast<int>(readCounter(selfCollisionCountGPUA)));
  std::printf("Self Collision Count B GPU: %i\n", static_cast<int>(readCounter(selfCollisionCountGPUB)));
}

}  // namespace vorx::cuda

namespace vorx {

void resetColCountVOrx() {
  void* _colCountVORX = nullptr;
  cudaGetSymbolAddress(&_colCountVORX, cuda::collisionCountVORX);
  VORX_CHECK_CUDA(cudaMemset(_colCountVORX, 0, sizeof(int)));
}

void resetColTetCount() { cuda::resetCounter(cuda::col_counter); }

void printSelfColCount(bool first) {
  std::printf(first ? "SelfCols A: %i\n" : "SelfCols B: %i\n", static_cast<int>(cuda::readCollisionCountVORX()));
}

namespace cuda {
unsigned int readColCounter() { return readCounter(col_counter); }
unsigned int readCollisionCountVORX() { return readCounter(collisionCountVORX); }
}  // namespace cuda

}  // namespace vorx
