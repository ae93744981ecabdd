#pragma once
// The device's runtime API, vector types and execution-space qualifiers, for
// host-only code and for functions shared by host and device (no kernels, no
// launches): on the CUDA backend this file may be compiled by the host
// compiler, so it must not pull in device syntax. VORX_UNROLL (unroll.hpp)
// comes with it.

#if defined(VORX_DEVICE_CUDA)
#include <cuda_runtime_api.h>
#include <vector_functions.h>
#include <vector_types.h>
#else
#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/qualifiers.hpp"
#include "vorx_device/cpu/runtime.hpp"
#include "vorx_device/cpu/vector_types.hpp"
#endif

#include "vorx_device/unroll.hpp"

namespace vorx::device {

/// Waits for the calling host thread's work on the device, and returns its
/// error. On a GPU the library's work goes to the per-thread default stream,
/// so this waits for that stream alone: facades driven from different host
/// threads neither wait for nor see each other's work, as a whole-device
/// synchronisation would make them. The CPU device runs every call to its
/// end before it returns.
inline cudaError_t synchronize() {
#if defined(VORX_DEVICE_CUDA)
  return cudaStreamSynchronize(cudaStreamPerThread);
#else
  return cudaDeviceSynchronize();
#endif
}

/// Host threads that run the device's kernels: the CPU device's worker
/// count, 0 on a GPU (whose kernels run on the GPU).
inline int hostWorkerCount() {
#if defined(VORX_DEVICE_CUDA)
  return 0;
#else
  return cpu::workerCount();
#endif
}

/// Sets the CPU device's worker count (cpu::setWorkerCount); false on a GPU,
/// which has none to set.
inline bool setHostWorkerCount(int workers) {
#if defined(VORX_DEVICE_CUDA)
  (void)workers;
  return false;
#else
  cpu::setWorkerCount(workers);
  return true;
#endif
}

}  // namespace vorx::device
