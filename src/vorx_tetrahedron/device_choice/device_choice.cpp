/*
 * Chooses and activates the CUDA device. A "device=N" argument selects that device. Otherwise the
 * non-prohibited device with the highest score wins, where the score is multiprocessors × cores
 * per SM × clock rate. Cores per SM and the architecture name come from a table keyed by compute
 * capability, with a separate case for the host-CPU capability and a printed default for unlisted
 * versions. Failed device queries print a "CUDA error at" line and end the process. The exceptions
 * are a clock query that goes unanswered and a machine with no device or driver, which are turned
 * into values instead.
 */
#include "vorx_tetrahedron/device_choice/device_choice.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"

/// Asks hybrid-graphics drivers to run CUDA work on the discrete GPU.
extern "C" {
// An exported C symbol with the value 1, so drivers can find it by name.
__attribute__((visibility("default"))) int NvOptimusEnablementCuda = 1;
}

namespace vorx::wrapper_cuda {

namespace {

// Compute capability reported by a device that is not a GPU: the CPU backend
// reports it for the host, as CUDA's own emulation device once did.
constexpr int kHostCapability = 9999;

struct SMInfo {
  int major;
  int minor;
  int cores;
  const char* archName;
};

// Looked up by exact major and minor. An unlisted pair falls back to kDefaultCores or
// kDefaultArchName and prints a line saying so.
constexpr SMInfo kSMTable[] = {
    {3, 0, 192, "Kepler"}, {3, 2, 192, "Kepler"}, {3, 5, 192, "Kepler"}, {3, 7, 192, "Kepler"},
    {5, 0, 128, "Maxwell"}, {5, 2, 128, "Maxwell"}, {5, 3, 128, "Maxwell"},
    {6, 0, 64, "Pascal"}, {6, 1, 128, "Pascal"}, {6, 2, 128, "Pascal"},
    {7, 0, 64, "Volta"}, {7, 2, 64, "Xavier"}, {7, 5, 64, "Turing"},
    {8, 0, 64, "Ampere"}, {8, 6, 128, "Ampere"}, {8, 7, 128, "Ampere"},
};

constexpr int kDefaultCores = 128;
constexpr const char* kDefaultArchName = "Ampere";
constexpr const char* kHostArchName = "Host CPU";

const SMInfo* findSM(int major, int minor) {
  for (const SMInfo& info : kSMTable) {
    if (info.major == major && info.minor == minor) return &info;
  }
  return nullptr;
}

// Both components must equal kHostCapability.
bool isHostDevice(int major, int minor) { return major == kHostCapability && minor == kHostCapability; }

/// The "CUDA error at" line without a call text, for the device queries.
void exitOnError(cudaError_t result, const char* file, int line) {
  // On failure it prints the error name and exits, so callers get a value back only on success.
  if (result == cudaSuccess) return;
  std::fprintf(stderr, "CUDA error at %s:%d code=%d(%s) \n", file, line, static_cast<int>(result),
               cudaGetErrorName(result));
  std::exit(EXIT_FAILURE);
}

#define VORX_EXIT_ON_ERROR(call) exitOnError((call), __FILE__, __LINE__)

int queryAttribute(cudaDeviceAttr attribute, int device) {
  int value = 0;
  VORX_EXIT_ON_ERROR(cudaDeviceGetAttribute(&value, attribute, device));
  return value;
}

int queryClockRate(int device) {
  int clockRate = 0;
  const cudaError_t result = cudaDeviceGetAttribute(&clockRate, cudaDevAttrClockRate, device);
  // A device that does not answer the clock query gets a clock of 1, so its score is just
  // multiprocessors × cores.
  if (result == cudaErrorInvalidValue) {
    cudaGetLastError();  // an unanswered clock query is expected; do not leave it pending
    return 1;
  }
  VORX_EXIT_ON_ERROR(result);
  return clockRate;
}

/// "device=N" with any number of leading dashes, the name in any case.
bool findDeviceArgument(int argc, const char** argv, int& device) {
  // sizeof(kName) - 1 is 7, the length without the terminator. For example, "--DEVICE=2" has its
  // dashes skipped, matches regardless of case, and atoi reads 2. Digits that fail to parse give
  // 0. Only the first match is used.
  static constexpr char kName[] = "device=";
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument == nullptr) continue;
    while (*argument == '-') ++argument;
    if (strncasecmp(argument, kName, sizeof(kName) - 1) == 0) {
      device = std::atoi(argument + sizeof(kName) - 1);
      return true;
    }
  }
  return false;
}

/// The number of devices; 0 where the runtime finds no device or no driver
/// to reach one (a machine without an NVIDIA GPU), which callers report as
/// "no devices supporting CUDA" rather than as a raw runtime error.
int usableDeviceCount() {
  int deviceCount = 0;
  const cudaError_t result = cudaGetDeviceCount(&deviceCount);
  // Clearing the error leaves no error pending for the next runtime call, and the count is
  // reported as 0.
  if (result == cudaErrorNoDevice || result == cudaErrorInsufficientDriver) {
    cudaGetLastError();
    return 0;
  }
  VORX_EXIT_ON_ERROR(result);
  return deviceCount;
}

}  // namespace

int convertSMVer2Cores(int major, int minor) {
  // The host device counts as one core per SM.
  if (isHostDevice(major, minor)) return 1;
  if (const SMInfo* info = findSM(major, minor)) return info->cores;
  std::printf("MapSMtoCores for SM %d.%d is undefined.  Default to use %d Cores/SM\n", major, minor, kDefaultCores);
  return kDefaultCores;
}

const char* convertSMVer2ArchName(int major, int minor) {
  if (isHostDevice(major, minor)) return kHostArchName;
  if (const SMInfo* info = findSM(major, minor)) return info->archName;
  std::printf("MapSMtoArchName for SM %d.%d is undefined.  Default to use %s\n", major, minor, kDefaultArchName);
  return kDefaultArchName;
}

int pickMaxGflopsDevice(const std::vector<DeviceTraits>& devices) {
  // kAllDevicesProhibited stays the result when the list is empty or every device is prohibited.
  // The first usable device is taken even at score 0, and the strict > keeps the lower id on ties.
  // For example, 10 × 64 × 1000 = 640000 loses to 20 × 64 × 1000 = 1280000.
  int best = kAllDevicesProhibited;
  std::uint64_t bestScore = 0;
  for (int id = 0; id < static_cast<int>(devices.size()); ++id) {
    const DeviceTraits& device = devices[id];
    if (device.computeMode == cudaComputeModeProhibited) continue;
    // The product is taken in 64 bits, so large clock and core counts do not overflow an int.
    const std::uint64_t score = static_cast<std::uint64_t>(device.multiProcessorCount) *
                                static_cast<std::uint64_t>(convertSMVer2Cores(device.major, device.minor)) *
                                static_cast<std::uint64_t>(device.clockRate);
    if (best == kAllDevicesProhibited || score > bestScore) {
      best = id;
      bestScore = score;
    }
  }
  return best;
}

bool hasUsableDevice() {
  int deviceCount = 0;
  // Unlike usableDeviceCount, any error here simply means no usable device, and the process does
  // not exit.
  if (cudaGetDeviceCount(&deviceCount) != cudaSuccess) {
    cudaGetLastError();
    return false;
  }
  for (int id = 0; id < deviceCount; ++id) {
    int computeMode = cudaComputeModeProhibited;
    // A device whose compute mode cannot be read is skipped, and its error is cleared.
    if (cudaDeviceGetAttribute(&computeMode, cudaDevAttrComputeMode, id) != cudaSuccess) {
      cudaGetLastError();
      continue;
    }
    if (computeMode != cudaComputeModeProhibited) return true;
  }
  return false;
}

int gpuGetMaxGflopsDeviceId() {
  const int deviceCount = usableDeviceCount();
  if (deviceCount == 0) {
    std::fprintf(stderr, "gpuGetMaxGflopsDeviceId() CUDA error: no devices supporting CUDA.\n");
    std::exit(EXIT_FAILURE);
  }
  std::vector<DeviceTraits> devices(static_cast<std::size_t>(deviceCount));
  for (int id = 0; id < deviceCount; ++id) {
    DeviceTraits& device = devices[id];
    device.computeMode = queryAttribute(cudaDevAttrComputeMode, id);
    device.major = queryAttribute(cudaDevAttrComputeCapabilityMajor, id);
    device.minor = queryAttribute(cudaDevAttrComputeCapabilityMinor, id);
    // Prohibited devices skip the remaining queries, and pickMaxGflopsDevice skips them as well.
    if (device.computeMode == cudaComputeModeProhibited) continue;
    device.multiProcessorCount = queryAttribute(cudaDevAttrMultiProcessorCount, id);
    device.clockRate = queryClockRate(id);
  }
  const int best = pickMaxGflopsDevice(devices);
  if (best == kAllDevicesProhibited) {
    std::fprintf(stderr, "gpuGetMaxGflopsDeviceId() CUDA error: all devices have compute mode prohibited.\n");
    std::exit(EXIT_FAILURE);
  }
  return best;
}

int gpuDeviceInit(int devID) {
  const int deviceCount = usableDeviceCount();
  if (deviceCount == 0) {
    std::fprintf(stderr, "gpuDeviceInit() CUDA error: no devices supporting CUDA.\n");
    std::exit(EXIT_FAILURE);
  }
  // A negative id is treated as 0. An id past the end returns -devID without exiting: for example,
  // with 2 devices, an id of 5 returns -5.
  if (devID < 0) devID = 0;
  if (devID > deviceCount - 1) {
    std::fprintf(stderr, "\n>> %d CUDA capable GPU device(s) detected. <<\n", deviceCount);
    std::fprintf(stderr, ">> gpuDeviceInit (-device=%d) is not a valid GPU device. <<\n\n", devID);
    return -devID;
  }
  int computeMode = -1;
  int major = 0;
  int minor = 0;
  VORX_CHECK_CUDA(cudaDeviceGetAttribute(&computeMode, cudaDevAttrComputeMode, devID));
  VORX_CHECK_CUDA(cudaDeviceGetAttribute(&major, cudaDevAttrComputeCapabilityMajor, devID));
  VORX_CHECK_CUDA(cudaDeviceGetAttribute(&minor, cudaDevAttrComputeCapabilityMinor, devID));
  // This returns -1 before cudaSetDevice, so the current device stays unchanged.
  if (computeMode == cudaComputeModeProhibited) {
    std::fprintf(stderr, "Error: device is running in <Compute Mode Prohibited>, no threads can use cudaSetDevice().\n");
    return -1;
  }
  VORX_CHECK_CUDA(cudaSetDevice(devID));
  std::printf("gpuDeviceInit() CUDA Device [%d]: \"%s\n", devID, convertSMVer2ArchName(major, minor));
  return devID;
}

int findCudaDevice(int argc, const char** argv) {
  int devID = 0;
  // An explicit argument wins over the score. Any negative result from gpuDeviceInit ends the
  // process.
  if (findDeviceArgument(argc, argv, devID)) {
    devID = gpuDeviceInit(devID);
    if (devID < 0) {
      std::printf("exiting...\n");
      std::exit(EXIT_FAILURE);
    }
    return devID;
  }
  // Without an argument, the device is picked by score and then made current before its capability
  // is read for the message.
  devID = gpuGetMaxGflopsDeviceId();
  int major = 0;
  int minor = 0;
  VORX_CHECK_CUDA(cudaSetDevice(devID));
  VORX_CHECK_CUDA(cudaDeviceGetAttribute(&major, cudaDevAttrComputeCapabilityMajor, devID));
  VORX_CHECK_CUDA(cudaDeviceGetAttribute(&minor, cudaDevAttrComputeCapabilityMinor, devID));
  std::printf("GPU Device %d: \"%s\" with compute capability %d.%d\n\n", devID, convertSMVer2ArchName(major, minor),
              major, minor);
  return devID;
}

// With no arguments there is no "device=" to find, so this always takes the highest-scoring
// device.
int initCuda() { return findCudaDevice(0, nullptr); }

}  // namespace vorx::wrapper_cuda
