#pragma once
// The device that quorvel's kernels run on. This header and runtime.hpp are
// the only places where the two backends part: the CUDA backend
// (VORX_DEVICE_CUDA) builds for an NVIDIA GPU with nvcc and the CUDA runtime,
// the CPU backend builds the same sources for the host's cores.
//
// What kernels and host drivers may use from here: the CUDA vector types and
// qualifiers, thread and block indices, atomics and __threadfence(), __ffs(),
// printf, the runtime calls of cpu/runtime.hpp, and
//   vorx::device::launch<Kernel>(grid, block, args...)
//   vorx::device::launchCooperative<Kernel>(grid, block, args...)
//   vorx::device::forEachThreadOfBlock(body) with VORX_BLOCK_SHARED arrays,
//   vorx::device::tryLock(word) and vorx::device::unlock(word) for a lock word
//   in device memory (the memory ordering of a critical section is theirs),
//   vorx::device::loadRelaxed(word) and vorx::device::storeRelaxed(word, value)
//   for an int, unsigned or int2 word that other threads of the launch may
//   write at the same time (ordering nothing else).
// Host drivers sort device arrays through vorx_device/sorting.cuh.

#if defined(VORX_DEVICE_CUDA)
#if !defined(__CUDACC__)
#error "Device code of the CUDA backend is compiled by nvcc; host-only files include vorx_device/runtime.hpp."
#endif
#include <cstdio>

#include "vorx_device/cuda/launch.cuh"
#else
#include "vorx_device/cpu/device.hpp"
#endif
