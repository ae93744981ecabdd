// The host as device 0: its identity and attributes, read from the system.

#include <omp.h>

#include <atomic>

#include <fstream>
#include <string>

#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/errors.hpp"

namespace {

// CUDA's marker for a device that is not a GPU (its emulation device used it).
constexpr int kHostCapability = 9999;

constexpr int kMaxThreadsPerBlock = 1024;
constexpr int kMaxBlockDimXY = 1024;
constexpr int kMaxBlockDimZ = 64;
constexpr int kMaxGridDimX = 2147483647;
constexpr int kMaxGridDimYZ = 65535;
constexpr int kSharedMemoryPerBlock = 48 * 1024;

int currentDevice = 0;

/// The clock of the first core in kHz, or 0 when the system does not tell.
int clockRateKHz() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("cpu MHz", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) break;
    try {
      return static_cast<int>(std::stod(line.substr(colon + 1)) * 1000.0);
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

namespace vorx::device::cpu {

namespace {

/// 0: OpenMP's own count. Read by every launch, from any host thread.
std::atomic<int> g_workers{0};

}  // namespace

int workerCount() {
  const int set = g_workers.load(std::memory_order_relaxed);
  return set > 0 ? set : omp_get_max_threads();
}

void setWorkerCount(int workers) {
  // OpenMP's default, before anything here changed it.
  static const int openMpDefault = omp_get_max_threads();
  g_workers.store(workers > 0 ? workers : 0, std::memory_order_relaxed);
  // Thrust's algorithms on the OpenMP system take the calling thread's count.
  omp_set_num_threads(workers > 0 ? workers : openMpDefault);
}

const char* deviceName() {
  static const std::string name = "Host CPU (" + std::to_string(omp_get_num_procs()) + " logical cores)";
  return name.c_str();
}

}  // namespace vorx::device::cpu

using vorx::device::cpu::recordError;

cudaError_t cudaGetDeviceCount(int* count) {
  if (count == nullptr) return recordError(cudaErrorInvalidValue);
  *count = 1;
  return cudaSuccess;
}

cudaError_t cudaSetDevice(int device) {
  if (device != 0) return recordError(cudaErrorInvalidDevice);
  currentDevice = device;
  return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device) {
  if (device == nullptr) return recordError(cudaErrorInvalidValue);
  *device = currentDevice;
  return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device) {
  if (value == nullptr) return recordError(cudaErrorInvalidValue);
  if (device != 0) return recordError(cudaErrorInvalidDevice);
  switch (attribute) {
    case cudaDevAttrMaxThreadsPerBlock: *value = kMaxThreadsPerBlock; return cudaSuccess;
    case cudaDevAttrMaxBlockDimX:
    case cudaDevAttrMaxBlockDimY: *value = kMaxBlockDimXY; return cudaSuccess;
    case cudaDevAttrMaxBlockDimZ: *value = kMaxBlockDimZ; return cudaSuccess;
    case cudaDevAttrMaxGridDimX: *value = kMaxGridDimX; return cudaSuccess;
    case cudaDevAttrMaxGridDimY:
    case cudaDevAttrMaxGridDimZ: *value = kMaxGridDimYZ; return cudaSuccess;
    case cudaDevAttrMaxSharedMemoryPerBlock: *value = kSharedMemoryPerBlock; return cudaSuccess;
    case cudaDevAttrWarpSize: *value = 32; return cudaSuccess;
    case cudaDevAttrMultiProcessorCount: *value = omp_get_num_procs(); return cudaSuccess;
    case cudaDevAttrComputeMode: *value = cudaComputeModeDefault; return cudaSuccess;
    case cudaDevAttrComputeCapabilityMajor:
    case cudaDevAttrComputeCapabilityMinor: *value = kHostCapability; return cudaSuccess;
    case cudaDevAttrClockRate: {
      const int rate = clockRateKHz();
      if (rate <= 0) return recordError(cudaErrorInvalidValue);
      *value = rate;
      return cudaSuccess;
    }
  }
  return recordError(cudaErrorInvalidValue);
}

// Launches return after their last block, so there is never work in flight.
cudaError_t cudaDeviceSynchronize() { return cudaSuccess; }

cudaError_t cudaDeviceReset() { return cudaSuccess; }
