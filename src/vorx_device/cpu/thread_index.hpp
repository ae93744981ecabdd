#pragma once
// The built-in indices of a kernel. Each worker owns one copy; the launch
// helper rewrites it before it runs a logical thread.
//
// All four indices are fields of one thread-local record, reached through the
// CUDA names below. One record lets the compiler see that storing threadIdx
// cannot change blockIdx or blockDim, so a kernel's
// blockIdx.x * blockDim.x + threadIdx.x costs one add per thread. The record
// uses initial-exec TLS, so that each access is a single %fs-relative load
// even though it lives in a shared library (the general-dynamic default calls
// __tls_get_addr), and `__thread` rather than `thread_local`, which makes
// every access from another translation unit call an initialisation wrapper.

#include "vorx_device/cpu/vector_types.hpp"

namespace vorx::device::cpu {

struct KernelIndices {
  uint3 thread;
  uint3 block;
  dim3 blockDim;
  dim3 gridDim;
};

}  // namespace vorx::device::cpu

extern __attribute__((tls_model("initial-exec"))) __thread vorx::device::cpu::KernelIndices vorxKernelIndices;

#define threadIdx (::vorxKernelIndices.thread)
#define blockIdx (::vorxKernelIndices.block)
#define blockDim (::vorxKernelIndices.blockDim)
#define gridDim (::vorxKernelIndices.gridDim)

constexpr int warpSize = 32;
