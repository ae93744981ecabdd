// Device memory: host allocations with CUDA's alignment, counted against a
// capacity so that running out of device memory is a real, testable event.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/errors.hpp"

namespace {

// cudaMalloc guarantees at least 256-byte alignment; kernels may rely on it.
constexpr std::size_t kAlignment = 256;

// Allocations from this size on come straight from the system's pages:
// page-aligned, zero, and not backed by memory until first touched, so that
// a large table that a kernel uses sparsely costs only what it uses.
constexpr std::size_t kMappedFrom = std::size_t{64} << 20;

// Sizes below 64 MiB use aligned_alloc at 256 bytes, which needs a size that is a multiple of the
// alignment; cudaMalloc's rounding guarantees that. Larger sizes get anonymous pages, whose page
// alignment exceeds 256. Either path returns nullptr on failure.
void* systemAllocate(std::size_t bytes) {
  if (bytes < kMappedFrom) return std::aligned_alloc(kAlignment, bytes);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

// The byte count decides which release path runs, so it must be the same rounded size that was
// allocated; cudaFree passes the size it recorded.
void systemFree(void* memory, std::size_t bytes) {
  if (bytes < kMappedFrom) {
    std::free(memory);
  } else {
    munmap(memory, bytes);
  }
}

// Returns 0 when sysconf cannot tell; the default capacity is then 0, and every nonzero cudaMalloc
// fails.
std::size_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
}

std::size_t availableMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
}

// One mutex guards all three fields. inUse is the sum of the rounded sizes in sizes, plus any
// reservations whose system allocation is still in progress.
struct Allocations {
  std::mutex mutex;
  std::unordered_map<void*, std::size_t> sizes;
  std::size_t inUse = 0;
  std::size_t capacity = physicalMemory();
};

// Deliberately never deleted, so that frees from static destructors still find a live table.
Allocations& allocations() {
  static Allocations* instance = new Allocations();  // outlives every static destructor that may free
  return *instance;
}

// A range check over the enum, from HostToHost through Default.
bool isValidCopyKind(cudaMemcpyKind kind) {
  return kind >= cudaMemcpyHostToHost && kind <= cudaMemcpyDefault;
}

}  // namespace

namespace vorx::device::cpu {

std::size_t memoryCapacity() {
  Allocations& state = allocations();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.capacity;
}

void setMemoryCapacity(std::size_t bytes) {
  Allocations& state = allocations();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.capacity = bytes != 0 ? bytes : physicalMemory();
}

std::size_t memoryInUse() {
  Allocations& state = allocations();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.inUse;
}

cudaError_t copySymbol(void* dst, const void* src, std::size_t count, std::size_t symbolSize, std::size_t offset,
                       cudaMemcpyKind kind, cudaMemcpyKind expected) {
  if (kind != expected && kind != cudaMemcpyDefault) return recordError(cudaErrorInvalidMemcpyDirection);
  // The bounds test is written as a subtraction so that offset plus count cannot overflow. For
  // example, symbolSize 16, offset 12 and count 8 fails because 8 > 4.
  if (offset > symbolSize || count > symbolSize - offset) return recordError(cudaErrorInvalidValue);
  if (count != 0 && (dst == nullptr || src == nullptr)) return recordError(cudaErrorInvalidValue);
  if (count != 0) std::memmove(dst, src, count);
  return cudaSuccess;
}

}  // namespace vorx::device::cpu

using vorx::device::cpu::recordError;

cudaError_t cudaMalloc(void** devPtr, std::size_t size) {
  if (devPtr == nullptr) return recordError(cudaErrorInvalidValue);
  *devPtr = nullptr;
  // A zero size succeeds, and *devPtr is left as nullptr.
  if (size == 0) return cudaSuccess;

  Allocations& state = allocations();
  // Rounds up to a multiple of 256, so 300 becomes 512. A size within 255 of the maximum wraps to
  // a smaller value, and the next check catches that.
  const std::size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (rounded < size) return recordError(cudaErrorMemoryAllocation);
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // The bytes are reserved under the lock before allocating, so concurrent calls cannot together
    // exceed the capacity. The min guards against a capacity lowered below inUse, which would
    // otherwise wrap the headroom.
    if (rounded > state.capacity - std::min(state.inUse, state.capacity)) {
      return recordError(cudaErrorMemoryAllocation);
    }
    state.inUse += rounded;
  }
  // The lock is not held while the system allocates.
  void* memory = systemAllocate(rounded);
  std::lock_guard<std::mutex> lock(state.mutex);
  if (memory == nullptr) {
    // Gives back the reservation taken above, so a failed allocation costs nothing.
    state.inUse -= rounded;
    return recordError(cudaErrorMemoryAllocation);
  }
  state.sizes.emplace(memory, rounded);
  *devPtr = memory;
  return cudaSuccess;
}

cudaError_t cudaFree(void* devPtr) {
  if (devPtr == nullptr) return cudaSuccess;
  Allocations& state = allocations();
  std::size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.sizes.find(devPtr);
    // Rejects pointers this table never handed out, which includes interior pointers and a second
    // free of the same pointer; such a pointer is not released.
    if (found == state.sizes.end()) return recordError(cudaErrorInvalidValue);
    bytes = found->second;
    state.inUse -= bytes;
    state.sizes.erase(found);
  }
  // The bookkeeping is updated under the lock, and the memory is returned outside it.
  systemFree(devPtr, bytes);
  return cudaSuccess;
}

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
  if (!isValidCopyKind(kind)) return recordError(cudaErrorInvalidMemcpyDirection);
  if (count == 0) return cudaSuccess;
  if (dst == nullptr || src == nullptr) return recordError(cudaErrorInvalidValue);
  // memmove tolerates overlapping ranges. The kind is only validated, because every address is
  // host memory.
  std::memmove(dst, src, count);
  return cudaSuccess;
}

cudaError_t cudaMemset(void* devPtr, int value, std::size_t count) {
  if (count == 0) return cudaSuccess;
  if (devPtr == nullptr) return recordError(cudaErrorInvalidValue);
  std::memset(devPtr, value, count);
  return cudaSuccess;
}

// free is the smaller of the headroom under the capacity and the physical pages the system
// currently reports as free.
cudaError_t cudaMemGetInfo(std::size_t* free, std::size_t* total) {
  if (free == nullptr || total == nullptr) return recordError(cudaErrorInvalidValue);
  Allocations& state = allocations();
  std::lock_guard<std::mutex> lock(state.mutex);
  *total = state.capacity;
  *free = std::min(state.capacity - std::min(state.inUse, state.capacity), availableMemory());
  return cudaSuccess;
}

namespace vorx::device {

cudaError_t mallocZeroed(void** devPtr, std::size_t size) {
  const cudaError_t result = cudaMalloc(devPtr, size);
  // A zero size returns success with a null pointer and nothing to clear.
  if (result != cudaSuccess || size == 0) return result;
  // Mapped allocations arrive zero; clearing them would touch every page.
  if (size < kMappedFrom) std::memset(*devPtr, 0, size);
  return cudaSuccess;
}

}  // namespace vorx::device
