#pragma once
// Choosing the CUDA device at start-up: the device with the highest peak
// throughput (multiprocessors x cores per multiprocessor x clock), or the one
// named by a "device=N" command-line option.

#include <cstdint>
#include <vector>

namespace vorx::wrapper_cuda {

/// What the scoring reads of one device.
struct DeviceTraits {
  int computeMode;
  int major;
  int minor;
  int multiProcessorCount;
  int clockRate;  ///< kHz; 1 when the device does not tell
};

/// Returned by pickMaxGflopsDevice when every device is prohibited.
inline constexpr int kAllDevicesProhibited = -1;

/// CUDA cores per multiprocessor of a compute capability; 1 for the host
/// device (9999.9999); 128 with a printed notice for one missing from the table.
int convertSMVer2Cores(int major, int minor);

/// Architecture name of a compute capability; "Ampere" with a printed notice
/// for one missing from the table.
const char* convertSMVer2ArchName(int major, int minor);

/// The id of the device with the strictly highest score (lowest id on ties),
/// skipping prohibited ones; kAllDevicesProhibited if none is left.
int pickMaxGflopsDevice(const std::vector<DeviceTraits>& devices);

/// True when a device can be chosen: the runtime reaches at least one device
/// whose compute mode allows use. Never ends the process, so that a caller
/// (the Python module) can report the lack of a device as an error instead
/// of the exit that device choice makes.
bool hasUsableDevice();

/// Queries all devices and returns the best one; exits with code 1 when there
/// is none or every one is prohibited.
int gpuGetMaxGflopsDeviceId();

/// Makes device `devID` current; returns its id, or a negative value when it
/// cannot be used.
int gpuDeviceInit(int devID);

/// Chooses a device ("device=N" among the arguments, otherwise the best one),
/// makes it current, prints its line and returns its id.
int findCudaDevice(int argc, const char** argv);

/// findCudaDevice without command-line arguments.
int initCuda();

}  // namespace vorx::wrapper_cuda
