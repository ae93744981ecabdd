#pragma once
// Ownership of one device allocation. The allocation itself stays a checked
// cudaMalloc written out at its call site, so that the call text printed on
// failure names it; the buffer takes the pointer over and frees it once.

#include <cstddef>
#include <utility>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"

namespace vorx {

template <typename T>
class DeviceBuffer {
 public:
  DeviceBuffer() = default;
  ~DeviceBuffer() { reset(); }
  DeviceBuffer(const DeviceBuffer&) = delete;
  DeviceBuffer& operator=(const DeviceBuffer&) = delete;
  DeviceBuffer(DeviceBuffer&& other) noexcept
      : m_pointer(std::exchange(other.m_pointer, nullptr)), m_count(std::exchange(other.m_count, 0)) {}
  DeviceBuffer& operator=(DeviceBuffer&& other) noexcept {
    if (this != &other) {
      reset();
      m_pointer = std::exchange(other.m_pointer, nullptr);
      m_count = std::exchange(other.m_count, 0);
    }
    return *this;
  }

  /// A buffer of `count` elements, for code whose allocations need no call
  /// text of their own (tools, tests, benchmarks). Exits on failure as every
  /// checked allocation does.
  static DeviceBuffer allocate(std::size_t count) {
    T* pointer = nullptr;
    VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&pointer), count * sizeof(T)));
    DeviceBuffer buffer;
    buffer.adopt(pointer, count);
    return buffer;
  }

  /// Takes over `count` elements at `pointer`, freeing what was held before.
  void adopt(T* pointer, std::size_t count) {
    if (pointer == m_pointer) return;
    reset();
    m_pointer = pointer;
    m_count = count;
  }

  void reset() {
    if (m_pointer != nullptr) cudaFree(m_pointer);
    m_pointer = nullptr;
    m_count = 0;
  }

  T* get() const { return m_pointer; }
  std::size_t size() const { return m_count; }
  std::size_t bytes() const { return m_count * sizeof(T); }

 private:
  T* m_pointer = nullptr;
  std::size_t m_count = 0;
};

}  // namespace vorx
