// What only the CPU device has to get right: spreading blocks over as many
// cores as it is told, device memory with a capacity, and an honest identity.

#include <gtest/gtest.h>
#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vorx_device/device.cuh"

namespace {

constexpr int kMaxWorkers = 64;
std::thread::id workerOfBlock[4 * kMaxWorkers];
std::mutex workersLock;
std::set<std::thread::id> workersSeen;

int distinctWorkers() {
  const std::lock_guard<std::mutex> guard(workersLock);
  return static_cast<int>(workersSeen.size());
}

// Each block waits (a bounded time) until every worker has taken a block:
// one worker alone cannot finish the launch while another stays idle,
// whatever the scheduler does on a busy machine.
void kRecordWorker(int workers) {
  if (threadIdx.x != 0) return;
  workerOfBlock[blockIdx.x] = std::this_thread::get_id();
  {
    const std::lock_guard<std::mutex> guard(workersLock);
    workersSeen.insert(std::this_thread::get_id());
  }
  for (int wait = 0; wait < 5000 && distinctWorkers() < workers; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(CpuDevice, SpreadsBlocksOverAllWorkers) {
  const int workers = vorx::device::cpu::workerCount();
  ASSERT_LE(workers, kMaxWorkers);
  vorx::device::launch<kRecordWorker>(dim3(static_cast<unsigned>(workers) * 4), dim3(128), workers);
  const std::set<std::thread::id> seen(workerOfBlock, workerOfBlock + 4 * workers);
  EXPECT_EQ(static_cast<int>(seen.size()), workers);
  EXPECT_EQ(distinctWorkers(), workers);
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

// Launches from more host threads than the helpers serve at once, of
// every size from one block up, back to back: each runs every block exactly
// once, whichever worker takes it (a helper that read one launch must never
// run a block of the next).
void kCountBlock(int* counts) {
  if (threadIdx.x == 0) __atomic_fetch_add(&counts[blockIdx.x], 1, __ATOMIC_RELAXED);
}

TEST(CpuDevice, ConcurrentBackToBackLaunchesRunEveryBlockOnce) {
  constexpr int kHostThreads = 7;
  constexpr int kLaunches = 400;
  std::vector<int> wrong(kHostThreads, 0);
  std::vector<std::thread> threads;
  for (int h = 0; h < kHostThreads; ++h) {
    threads.emplace_back([h, &wrong] {
      std::vector<int> counts(700);
      for (int launch = 0; launch < kLaunches; ++launch) {
        const int blocks = 1 + (launch * 37 + h * 11) % 700;
        std::fill(counts.begin(), counts.begin() + blocks, 0);
        vorx::device::launch<kCountBlock>(dim3(blocks), dim3(1), counts.data());
        for (int b = 0; b < blocks; ++b) wrong[h] += counts[b] != 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int h = 0; h < kHostThreads; ++h) EXPECT_EQ(wrong[h], 0) << "host thread " << h;
}

// A child forked from a process whose helpers exist only in the parent
// still finishes its launches: a launch waits for its blocks, not for
// helpers to arrive.
TEST(CpuDevice, AForkedChildFinishesItsLaunchesWithoutTheHelpers) {
  std::vector<int> counts(500, 0);
  vorx::device::launch<kCountBlock>(dim3(500), dim3(1), counts.data());  // the helpers exist
  const pid_t child = fork();
  if (child == 0) {
    std::vector<int> mine(500, 0);
    vorx::device::launch<kCountBlock>(dim3(500), dim3(1), mine.data());
    _exit(std::count(mine.begin(), mine.end(), 1) == 500 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  for (int wait = 0; wait < 2000 && waitpid(child, &status, WNOHANG) == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) kill(child, SIGKILL);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not finish its launch";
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
