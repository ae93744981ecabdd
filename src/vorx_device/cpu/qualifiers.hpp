#pragma once
// Execution-space qualifiers of CUDA C++ mean nothing on the host: device and
// host code are the same code here, and a kernel is a plain function that the
// launch helper calls once per logical thread.
//
// `__shared__` and `__syncthreads()` are deliberately absent. A kernel body
// runs from start to end for one logical thread at a time, so neither could
// keep its meaning; block-cooperative kernels use `VORX_BLOCK_SHARED` and
// `vorx::device::forEachThreadOfBlock` instead (see launch.hpp).

#define __global__
#define __device__
#define __host__
#define __constant__
#define __forceinline__ inline __attribute__((always_inline))
#define __launch_bounds__(...)

#define VORX_BLOCK_SHARED
