#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"

#include <stdexcept>

#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/narrow_phase/near_phase.cuh"
#include "vorx_tetrahedron/narrow_phase/sat.cuh"

namespace vorx {

// One set of test pointers serves every launching translation unit: the host
// copies the selected address out of it just before a launch.
__device__ OverlapTestFn checkCollisionSATPtr = cuda::checkCollisionSAT;
__device__ OverlapTestFn checkCollisionSATMTVPtr = cuda::checkCollisionSATMTV;
__device__ OverlapTestFn checkCollisionGJKPtr = near_phase_cuda::checkCollisionGJK;
__device__ OverlapTestFn checkCollisionSATNoEdgesPtr = cuda::checkCollisionSATNoEdges;

OverlapTestFn overlapTestFunction(int overlapTest) {
  OverlapTestFn function = nullptr;
  switch (overlapTest) {
    case kOverlapTestSAT:
      cudaMemcpyFromSymbol(&function, checkCollisionSATPtr, sizeof(OverlapTestFn), 0, cudaMemcpyDeviceToHost);
      break;
    case kOverlapTestSATMTV:
      cudaMemcpyFromSymbol(&function, checkCollisionSATMTVPtr, sizeof(OverlapTestFn), 0, cudaMemcpyDeviceToHost);
      break;
    case kOverlapTestGJK:
      cudaMemcpyFromSymbol(&function, checkCollisionGJKPtr, sizeof(OverlapTestFn), 0, cudaMemcpyDeviceToHost);
      break;
    case kOverlapTestSATNoEdges:
      cudaMemcpyFromSymbol(&function, checkCollisionSATNoEdgesPtr, sizeof(OverlapTestFn), 0,
                           cudaMemcpyDeviceToHost);
      break;
    default:
      throw std::invalid_argument(kInvalidOverlapTestMessage);
  }
  return function;
}

NarrowPhaseChoice narrowPhaseChoice(int overlapTest) {
  return NarrowPhaseChoice{overlapTestFunction(overlapTest), overlapTest == kOverlapTestSAT};
}

namespace cuda {

__global__ void kRunOverlapTest(OverlapTestFn test, const float3* a, const float3* b, unsigned int numPairs,
                                int* results) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= numPairs) return;
  float3 localA[4] = {a[4 * i], a[4 * i + 1], a[4 * i + 2], a[4 * i + 3]};
  float3 localB[4] = {b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]};
  const float3* A[4] = {&localA[0], &localA[1], &localA[2], &localA[3]};
  const float3* B[4] = {&localB[0], &localB[1], &localB[2], &localB[3]};
  results[i] = test(A, B) ? 1 : 0;
}

}  // namespace cuda

std::vector<int> runOverlapTestOnDevice(int overlapTest, const std::vector<float3>& a, const std::vector<float3>& b) {
  if (a.size() != b.size() || a.size() % 4 != 0) {
    throw std::invalid_argument("runOverlapTestOnDevice: a and b must hold four vertices per pair each");
  }
  const OverlapTestFn test = overlapTestFunction(overlapTest);
  const auto numPairs = static_cast<unsigned int>(a.size() / 4);
  std::vector<int> results(numPairs, 0);
  if (numPairs == 0) return results;

  const auto d_a = DeviceBuffer<float3>::allocate(a.size());
  const auto d_b = DeviceBuffer<float3>::allocate(b.size());
  const auto d_results = DeviceBuffer<int>::allocate(numPairs);
  VORX_CHECK_CUDA(cudaMemcpy(d_a.get(), a.data(), a.size() * sizeof(float3), cudaMemcpyHostToDevice));
  VORX_CHECK_CUDA(cudaMemcpy(d_b.get(), b.data(), b.size() * sizeof(float3), cudaMemcpyHostToDevice));
  constexpr unsigned int kBlockSize = 256;
  device::launch<cuda::kRunOverlapTest>(dim3(blocksFor(numPairs, kBlockSize)), dim3(kBlockSize), test, d_a.get(),
                                        d_b.get(), numPairs, d_results.get());
  VORX_CHECK_CUDA(cudaMemcpy(results.data(), d_results.get(), numPairs * sizeof(int), cudaMemcpyDeviceToHost));
  return results;
}

}  // namespace vorx
