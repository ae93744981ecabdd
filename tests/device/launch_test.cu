// Launch semantics every kernel of the library relies on, on whichever device
// the tests are built for.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "test_names.hpp"
#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace {

/// A zeroed device array.
template <typename T>
vorx::DeviceBuffer<T> zeroedArray(std::size_t n) {
  auto buffer = vorx::DeviceBuffer<T>::allocate(n);
  cudaMemset(buffer.get(), 0, n * sizeof(T));
  return buffer;
}

template <typename T>
std::vector<T> download(const vorx::DeviceBuffer<T>& buffer) {
  std::vector<T> host(buffer.size());
  cudaMemcpy(host.data(), buffer.get(), buffer.bytes(), cudaMemcpyDeviceToHost);
  return host;
}

// Each logical thread records its flat id so that every id must appear once.
__global__ void kRecordIds(unsigned int* seen, unsigned int* blockDims, unsigned int total) {
  const unsigned int threadsPerBlock = blockDim.x * blockDim.y * blockDim.z;
  const unsigned int block = blockIdx.x + gridDim.x * (blockIdx.y + gridDim.y * blockIdx.z);
  const unsigned int thread = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
  const unsigned int id = block * threadsPerBlock + thread;
  if (id < total) {
    atomicAdd(&seen[id], 1u);
    blockDims[id] = threadsPerBlock;
  }
}

struct LaunchShape {
  dim3 grid;
  dim3 block;
};

std::string shapeName(const LaunchShape& s) {
  return "grid_" + std::to_string(s.grid.x) + "x" + std::to_string(s.grid.y) + "x" + std::to_string(s.grid.z) +
         "_block_" + std::to_string(s.block.x) + "x" + std::to_string(s.block.y) + "x" + std::to_string(s.block.z);
}

std::ostream& operator<<(std::ostream& out, const LaunchShape& s) { return out << shapeName(s); }

class LaunchIndices : public testing::TestWithParam<LaunchShape> {};

TEST_P(LaunchIndices, EveryLogicalThreadRunsExactlyOnceWithItsIndices) {
  const LaunchShape shape = GetParam();
  const unsigned int total = shape.grid.x * shape.grid.y * shape.grid.z * shape.block.x * shape.block.y * shape.block.z;
  const auto seen = zeroedArray<unsigned int>(total);
  const auto dims = zeroedArray<unsigned int>(total);
  vorx::device::launch<kRecordIds>(shape.grid, shape.block, seen.get(), dims.get(), total);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  ASSERT_EQ(cudaGetLastError(), cudaSuccess);
  const std::vector<unsigned int> counts = download(seen);
  const std::vector<unsigned int> blockSizes = download(dims);
  for (unsigned int id = 0; id < total; ++id) {
    ASSERT_EQ(counts[id], 1u) << "logical thread " << id;
    ASSERT_EQ(blockSizes[id], shape.block.x * shape.block.y * shape.block.z);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LaunchIndices,
                         testing::Values(LaunchShape{dim3(1), dim3(1)}, LaunchShape{dim3(1), dim3(1024)},
                                         LaunchShape{dim3(39), dim3(256)}, LaunchShape{dim3(3, 2, 2), dim3(8, 4, 2)},
                                         LaunchShape{dim3(1000), dim3(32)}),
                         [](const auto& info) { return shapeName(info.param); });

__global__ void kMarkRun(unsigned int* flag) { atomicExch(flag, 1u); }

struct RefusedShape {
  const char* why;
  dim3 grid;
  dim3 block;
};

std::ostream& operator<<(std::ostream& out, const RefusedShape& s) { return out << s.why; }

class RefusedLaunch : public testing::TestWithParam<RefusedShape> {};

TEST_P(RefusedLaunch, DoesNotRunAndIsReportedOnce) {
  const RefusedShape shape = GetParam();
  const auto flag = zeroedArray<unsigned int>(1);
  cudaGetLastError();
  vorx::device::launch<kMarkRun>(shape.grid, shape.block, flag.get());
  cudaDeviceSynchronize();
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration) << shape.why;
  EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the error is reported once";
  EXPECT_EQ(download(flag)[0], 0u) << shape.why;
}

INSTANTIATE_TEST_SUITE_P(Configurations, RefusedLaunch,
                         testing::Values(RefusedShape{"no threads", dim3(4), dim3(0)},
                                         RefusedShape{"1025 threads", dim3(4), dim3(1025)},
                                         RefusedShape{"block z of 65", dim3(1), dim3(1, 1, 65)},
                                         RefusedShape{"grid y of 65536", dim3(1, 65536), dim3(32)}),
                         [](const auto& info) { return vorx::testing::identifierOf(info.param.why); });

TEST(Launch, WithoutBlocksDoesNothingAndReportsNothing) {
  const auto flag = zeroedArray<unsigned int>(1);
  cudaGetLastError();
  vorx::device::launch<kMarkRun>(dim3(0), dim3(256), flag.get());
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  EXPECT_EQ(download(flag)[0], 0u);
}

// Many threads hammer one counter, and a compare-and-swap lock guards a plain
// read-modify-write: both totals come out exact only with real atomics and
// the lock's acquire and release ordering.
__global__ void kContend(unsigned int* counter, int* lock, unsigned int* guarded, unsigned int n) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= n) return;
  atomicAdd(counter, 1u);
  while (atomicCAS(lock, 0, 1) != 0) {
  }
  *guarded = *guarded + 1;
  __threadfence();
  atomicExch(lock, 0);
}

TEST(Atomics, StayExactUnderContention) {
  constexpr unsigned int n = 1u << 20;
  const auto counter = zeroedArray<unsigned int>(1);
  const auto lock = zeroedArray<int>(1);
  const auto guarded = zeroedArray<unsigned int>(1);
  vorx::device::launch<kContend>(dim3((n + 255) / 256), dim3(256), counter.get(), lock.get(), guarded.get(), n);
  cudaDeviceSynchronize();
  EXPECT_EQ(download(counter)[0], n);
  EXPECT_EQ(download(guarded)[0], n);
  EXPECT_EQ(download(lock)[0], 0);
}

// A block-cooperative kernel: a shared-memory tree reduction with a barrier
// after every phase. Only correct if no thread of a phase runs before every
// thread of the previous one has finished.
constexpr unsigned int kReduceBlock = 512;

__global__ void kBlockSum(const unsigned int* values, unsigned int n, unsigned int* blockSums) {
  VORX_BLOCK_SHARED unsigned int partial[kReduceBlock];
  vorx::device::forEachThreadOfBlock([&](unsigned int t) {
    const unsigned int i = blockIdx.x * blockDim.x + t;
    partial[t] = i < n ? values[i] : 0u;
  });
  for (unsigned int stride = blockDim.x / 2; stride > 0; stride /= 2) {
    vorx::device::forEachThreadOfBlock([&](unsigned int t) {
      if (t < stride) partial[t] += partial[t + stride];
    });
  }
  vorx::device::forEachThreadOfBlock([&](unsigned int t) {
    if (t == 0) blockSums[blockIdx.x] = partial[0];
  });
}

TEST(CooperativeLaunch, SharedMemoryAndBarriersReduceEachBlock) {
  constexpr unsigned int n = 5000;
  constexpr unsigned int blocks = (n + kReduceBlock - 1) / kReduceBlock;
  std::vector<unsigned int> host(n);
  for (unsigned int i = 0; i < n; ++i) host[i] = i % 97;
  const auto values = zeroedArray<unsigned int>(n);
  const auto sums = zeroedArray<unsigned int>(blocks);
  cudaMemcpy(values.get(), host.data(), n * sizeof(unsigned int), cudaMemcpyHostToDevice);
  vorx::device::launchCooperative<kBlockSum>(dim3(blocks), dim3(kReduceBlock), values.get(), n, sums.get());
  cudaDeviceSynchronize();
  const std::vector<unsigned int> result = download(sums);
  for (unsigned int b = 0; b < blocks; ++b) {
    unsigned int expected = 0;
    for (unsigned int i = b * kReduceBlock; i < std::min(n, (b + 1) * kReduceBlock); ++i) expected += host[i];
    EXPECT_EQ(result[b], expected) << "block " << b;
  }
}

__device__ unsigned int deviceSymbol = 7;

TEST(Symbols, CopyAndAddressReachTheDeviceGlobal) {
  const unsigned int value = 42;
  ASSERT_EQ(cudaMemcpyToSymbol(deviceSymbol, &value, sizeof value), cudaSuccess);
  unsigned int back = 0;
  ASSERT_EQ(cudaMemcpyFromSymbol(&back, deviceSymbol, sizeof back, 0, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(back, 42u);
  void* address = nullptr;
  ASSERT_EQ(cudaGetSymbolAddress(&address, deviceSymbol), cudaSuccess);
  ASSERT_EQ(cudaMemset(address, 0, sizeof(unsigned int)), cudaSuccess);
  cudaMemcpy(&back, address, sizeof back, cudaMemcpyDeviceToHost);
  EXPECT_EQ(back, 0u);
}

TEST(Events, MeasureANonNegativeInterval) {
  cudaEvent_t start = nullptr;
  cudaEvent_t stop = nullptr;
  ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&stop), cudaSuccess);
  cudaEventRecord(start);
  const auto flag = zeroedArray<unsigned int>(1);
  vorx::device::launch<kMarkRun>(dim3(64), dim3(256), flag.get());
  cudaEventRecord(stop);
  ASSERT_EQ(cudaEventSynchronize(stop), cudaSuccess);
  float ms = -1.0f;
  ASSERT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaSuccess);
  EXPECT_GE(ms, 0.0f);
  cudaEventDestroy(start);
  cudaEventDestroy(stop);
}

}  // namespace
