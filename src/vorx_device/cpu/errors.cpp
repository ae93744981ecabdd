// CUDA's error names and descriptions, and the per-thread last error.

#include "vorx_device/cpu/errors.hpp"

namespace {

// One row of the lookup table: a runtime error code together with the name that cudaGetErrorName
// returns and the text that cudaGetErrorString returns.
struct ErrorText {
  cudaError_t code;
  const char* name;
  const char* description;
};

// Only the codes listed here get a name and a description. Any other code, including one that a
// call of this device might record, falls through to "unrecognized error code", so a new code this
// device returns needs its own row.
constexpr ErrorText kErrorTexts[] = {
    {cudaSuccess, "cudaSuccess", "no error"},
    {cudaErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
    {cudaErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
    {cudaErrorInitializationError, "cudaErrorInitializationError", "initialization error"},
    {cudaErrorInvalidConfiguration, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
    {cudaErrorInvalidSymbol, "cudaErrorInvalidSymbol", "invalid device symbol"},
    {cudaErrorInvalidDevicePointer, "cudaErrorInvalidDevicePointer", "invalid device pointer"},
    {cudaErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection", "invalid copy direction for memcpy"},
    {cudaErrorInsufficientDriver, "cudaErrorInsufficientDriver",
     "CUDA driver version is insufficient for CUDA runtime version"},
    {cudaErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
    {cudaErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
    {cudaErrorInvalidResourceHandle, "cudaErrorInvalidResourceHandle", "invalid resource handle"},
    {cudaErrorNotReady, "cudaErrorNotReady", "device not ready"},
    {cudaErrorIllegalAddress, "cudaErrorIllegalAddress", "an illegal memory access was encountered"},
    {cudaErrorLaunchOutOfResources, "cudaErrorLaunchOutOfResources", "too many resources requested for launch"},
    {cudaErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
    {cudaErrorUnknown, "cudaErrorUnknown", "unknown error"},
};

// Scans the table in order and returns the first row whose code matches, or nullptr when none
// does; the table is small enough that a linear scan suffices.
const ErrorText* findErrorText(cudaError_t error) {
  for (const ErrorText& text : kErrorTexts) {
    if (text.code == error) return &text;
  }
  return nullptr;
}

// Kept per host thread, so each thread sees only the failures that its own calls recorded, as with
// CUDA's last error.
thread_local cudaError_t lastError = cudaSuccess;

}  // namespace

namespace vorx::device::cpu {

cudaError_t recordError(cudaError_t error) {
  // Only failures overwrite the stored code. A later successful call leaves an earlier failure in
  // place until cudaGetLastError reads it.
  if (error != cudaSuccess) lastError = error;
  return error;
}

}  // namespace vorx::device::cpu

// Reading also resets the stored code to cudaSuccess, so a second call right after returns
// cudaSuccess. cudaPeekAtLastError reads the code without resetting it.
cudaError_t cudaGetLastError() {
  const cudaError_t error = lastError;
  lastError = cudaSuccess;
  return error;
}

cudaError_t cudaPeekAtLastError() { return lastError; }

const char* cudaGetErrorName(cudaError_t error) {
  const ErrorText* text = findErrorText(error);
  return text ? text->name : "unrecognized error code";
}

const char* cudaGetErrorString(cudaError_t error) {
  const ErrorText* text = findErrorText(error);
  return text ? text->description : "unrecognized error code";
}
