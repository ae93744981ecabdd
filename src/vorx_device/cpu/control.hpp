#pragma once
// What the CPU device offers beyond the CUDA runtime API: its identity and the
// knobs a test or an embedding program may turn.

#include <cstddef>

namespace vorx::device::cpu {

/// Name the device reports for itself (never a GPU model).
const char* deviceName();

/// Logical cores that run kernel blocks.
int workerCount();

/// Bytes of device memory that cudaMalloc may hand out in total. Defaults to
/// the machine's physical memory.
std::size_t memoryCapacity();

/// Lowers (or raises) the capacity; allocations already made stay valid.
/// Passing 0 restores the default.
void setMemoryCapacity(std::size_t bytes);

/// Bytes currently allocated through cudaMalloc.
std::size_t memoryInUse();

}  // namespace vorx::device::cpu
