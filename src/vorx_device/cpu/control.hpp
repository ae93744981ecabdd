#pragma once
// What the CPU device offers beyond the CUDA runtime API: its identity and the
// knobs a test or an embedding program may turn.

#include <cstddef>

namespace vorx::device::cpu {

/// Name the device reports for itself (never a GPU model).
const char* deviceName();

/// Workers that run kernel blocks and the device's sorts: the count set with
/// setWorkerCount, else OpenMP's (OMP_NUM_THREADS, or all logical cores).
int workerCount();

/// Sets the worker count of every kernel launch and device sort, from any
/// host thread, and OpenMP's count on the calling thread, which Thrust's
/// algorithms follow (OpenMP keeps that count per host thread). 0 restores
/// the default. A count above the logical cores is allowed, as
/// OMP_NUM_THREADS allows it.
void setWorkerCount(int workers);

/// Bytes of device memory that cudaMalloc may hand out in total. Defaults to
/// the machine's physical memory.
std::size_t memoryCapacity();

/// Lowers (or raises) the capacity; allocations already made stay valid.
/// Passing 0 restores the default.
void setMemoryCapacity(std::size_t bytes);

/// Bytes currently allocated through cudaMalloc.
std::size_t memoryInUse();

}  // namespace vorx::device::cpu
