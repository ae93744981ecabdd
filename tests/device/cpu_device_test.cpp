// What only the CPU device has to get right: spreading blocks over as many
// cores as it is told, device memory with a capacity, and an honest identity.

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "vorx_device/device.cuh"

namespace {

constexpr int kMaxWorkers = 64;
int workerOfBlock[4 * kMaxWorkers];
int workerSeen[kMaxWorkers];
int distinctWorkers = 0;

// Each block waits (a bounded time) until every worker has taken a block:
// one worker alone cannot finish the launch while another stays idle,
// whatever the scheduler does on a busy machine.
void kRecordWorker(int workers) {
  if (threadIdx.x != 0) return;
  const int worker = omp_get_thread_num();
  workerOfBlock[blockIdx.x] = worker;
  if (__atomic_exchange_n(&workerSeen[worker], 1, __ATOMIC_ACQ_REL) == 0) {
    __atomic_fetch_add(&distinctWorkers, 1, __ATOMIC_ACQ_REL);
  }
  for (int wait = 0; wait < 5000 && __atomic_load_n(&distinctWorkers, __ATOMIC_ACQUIRE) < workers; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(CpuDevice, SpreadsBlocksOverAllWorkers) {
  const int workers = vorx::device::cpu::workerCount();
  ASSERT_LE(workers, kMaxWorkers);
  vorx::device::launch<kRecordWorker>(dim3(static_cast<unsigned>(workers) * 4), dim3(128), workers);
  const std::set<int> seen(workerOfBlock, workerOfBlock + 4 * workers);
  EXPECT_EQ(static_cast<int>(seen.size()), workers);
  EXPECT_EQ(distinctWorkers, workers);
}

std::thread::id threadOfBlock[64];

void kRecordThread() {
  if (threadIdx.x == 0) threadOfBlock[blockIdx.x] = std::this_thread::get_id();
}

// A worker count set from one host thread holds for launches from another
// (OpenMP's own count is per host thread), and one worker runs every block
// on the launching thread.
TEST(CpuDevice, AWorkerCountSetOnOneThreadHoldsForAll) {
  const int openMpDefault = omp_get_max_threads();
  std::thread([] { vorx::device::cpu::setWorkerCount(1); }).join();
  EXPECT_EQ(vorx::device::cpu::workerCount(), 1);
  vorx::device::launch<kRecordThread>(dim3(64), dim3(32));
  for (const std::thread::id& id : threadOfBlock) EXPECT_EQ(id, std::this_thread::get_id());
  vorx::device::cpu::setWorkerCount(0);
  EXPECT_EQ(vorx::device::cpu::workerCount(), openMpDefault);
}

TEST(CpuDevice, AllocationPastTheCapacityFailsAndFreeingReturnsMemory) {
  const std::size_t before = vorx::device::cpu::memoryInUse();
  vorx::device::cpu::setMemoryCapacity(before + (1 << 20));

  void* fits = nullptr;
  EXPECT_EQ(cudaMalloc(&fits, 512 * 1024), cudaSuccess);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fits) % 256, 0u) << "cudaMalloc alignment";

  void* tooLarge = nullptr;
  cudaGetLastError();
  EXPECT_EQ(cudaMalloc(&tooLarge, 768 * 1024), cudaErrorMemoryAllocation);
  EXPECT_EQ(tooLarge, nullptr);
  EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);

  std::size_t free = 0;
  std::size_t total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  EXPECT_EQ(total, before + (1 << 20));
  EXPECT_LE(free, total - 512 * 1024);

  EXPECT_EQ(cudaFree(fits), cudaSuccess);
  EXPECT_EQ(vorx::device::cpu::memoryInUse(), before);
  EXPECT_EQ(cudaMalloc(&tooLarge, 768 * 1024), cudaSuccess);
  cudaFree(tooLarge);
  vorx::device::cpu::setMemoryCapacity(0);
  EXPECT_GT(vorx::device::cpu::memoryCapacity(), before + (1 << 20));
}

TEST(CpuDevice, RefusesBadPointersAndCopyKinds) {
  int local = 0;
  cudaGetLastError();
  EXPECT_EQ(cudaFree(&local), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemcpy(nullptr, &local, 4, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemcpy(&local, &local, 4, static_cast<cudaMemcpyKind>(7)), cudaErrorInvalidMemcpyDirection);
  void* empty = &local;
  EXPECT_EQ(cudaMalloc(&empty, 0), cudaSuccess);
  EXPECT_EQ(empty, nullptr);
  cudaGetLastError();
}

TEST(CpuDevice, NamesItselfAsTheHostNotAsAGpu) {
  int count = 0;
  ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  EXPECT_EQ(count, 1);
  const std::string name = vorx::device::cpu::deviceName();
  EXPECT_NE(name.find("Host CPU"), std::string::npos);
  int major = 0;
  int processors = 0;
  ASSERT_EQ(cudaDeviceGetAttribute(&major, cudaDevAttrComputeCapabilityMajor, 0), cudaSuccess);
  ASSERT_EQ(cudaDeviceGetAttribute(&processors, cudaDevAttrMultiProcessorCount, 0), cudaSuccess);
  EXPECT_EQ(major, 9999);
  EXPECT_EQ(processors, omp_get_num_procs());
  EXPECT_EQ(cudaSetDevice(1), cudaErrorInvalidDevice);
  cudaGetLastError();
}

TEST(CpuDevice, ErrorNamesAndDescriptionsAreCudas) {
  EXPECT_STREQ(cudaGetErrorName(cudaErrorMemoryAllocation), "cudaErrorMemoryAllocation");
  EXPECT_STREQ(cudaGetErrorString(cudaErrorMemoryAllocation), "out of memory");
  EXPECT_STREQ(cudaGetErrorString(cudaErrorInvalidConfiguration), "invalid configuration argument");
  EXPECT_EQ(static_cast<int>(cudaErrorInvalidConfiguration), 9);
  EXPECT_STREQ(cudaGetErrorName(static_cast<cudaError_t>(12345)), "unrecognized error code");
}

}  // namespace
