// What a kernel launch costs on the device against a plain OpenMP loop doing
// the same work: an empty kernel over 10^7 threads (the price of the launch
// and of the thread indices) and a copy of 2^24 float4 (memory bound).
//
// On the CPU backend each pair runs the same work on the same cores; the
// ratio of the two times is the layer's overhead.

#include <benchmark/benchmark.h>

#include "bench_support.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace {

constexpr unsigned int kEmptyThreads = 10'000'000;
constexpr unsigned int kCopyElements = 1u << 24;
constexpr unsigned int kBlockSize = 256;

__global__ void kEmpty(unsigned int n) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) vorx::bench::keep(i);
}

__global__ void kCopy(const float4* source, float4* target, unsigned int n) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) target[i] = source[i];
}

unsigned int blocksFor(unsigned int n) { return (n + kBlockSize - 1) / kBlockSize; }

void BM_EmptyKernel(benchmark::State& state) {
  for (auto _ : state) {
    vorx::device::launch<kEmpty>(dim3(blocksFor(kEmptyThreads)), dim3(kBlockSize), kEmptyThreads);
    cudaDeviceSynchronize();
  }
  state.SetItemsProcessed(state.iterations() * kEmptyThreads);
}
BENCHMARK(BM_EmptyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyKernel(benchmark::State& state) {
  const auto source = vorx::DeviceBuffer<float4>::allocate(kCopyElements);
  const auto target = vorx::DeviceBuffer<float4>::allocate(kCopyElements);
  cudaMemset(source.get(), 0, kCopyElements * sizeof(float4));
  cudaMemset(target.get(), 0, kCopyElements * sizeof(float4));
  for (auto _ : state) {
    vorx::device::launch<kCopy>(dim3(blocksFor(kCopyElements)), dim3(kBlockSize), source.get(), target.get(),
                                kCopyElements);
    cudaDeviceSynchronize();
  }
  state.SetBytesProcessed(state.iterations() * 2ll * kCopyElements * sizeof(float4));
}
BENCHMARK(BM_CopyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

#if !defined(VORX_DEVICE_CUDA)
// The plain loops: the same iteration space and the same body, with OpenMP's
// static schedule over the same cores.

void BM_EmptyOpenMP(benchmark::State& state) {
  for (auto _ : state) {
#pragma omp parallel for schedule(static)
    for (unsigned int i = 0; i < kEmptyThreads; ++i) vorx::bench::keep(i);
  }
  state.SetItemsProcessed(state.iterations() * kEmptyThreads);
}
BENCHMARK(BM_EmptyOpenMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyOpenMP(benchmark::State& state) {
  const auto source = vorx::DeviceBuffer<float4>::allocate(kCopyElements);
  const auto target = vorx::DeviceBuffer<float4>::allocate(kCopyElements);
  cudaMemset(source.get(), 0, kCopyElements * sizeof(float4));
  cudaMemset(target.get(), 0, kCopyElements * sizeof(float4));
  const float4* from = source.get();
  float4* to = target.get();
  for (auto _ : state) {
#pragma omp parallel for schedule(static)
    for (unsigned int i = 0; i < kCopyElements; ++i) to[i] = from[i];
  }
  state.SetBytesProcessed(state.iterations() * 2ll * kCopyElements * sizeof(float4));
}
BENCHMARK(BM_CopyOpenMP)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
