#pragma once
// Internal to the CPU device: how its calls report failure.

#include "vorx_device/cpu/runtime.hpp"

namespace vorx::device::cpu {

/// Remembers a failure for cudaGetLastError, as the CUDA runtime does for
/// every failing call, and passes the code through.
cudaError_t recordError(cudaError_t error);

}  // namespace vorx::device::cpu
