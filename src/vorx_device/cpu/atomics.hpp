#pragma once
// Device atomics as real atomic operations on the host.
//
// Orderings follow what kernels build from them: adds are counters read only
// after the launch has joined, so they are relaxed; compare-and-swap takes
// locks (acquire on success) and exchange releases them, so both are
// acquire-release; __threadfence() is a full fence. Each is forced inline:
// a kernel whose pair test is unrolled in full exhausts the compiler's
// inlining budget, and a word's load then became a call.

#include <cstring>

#include "vorx_device/cpu/qualifiers.hpp"
#include "vorx_device/cpu/vector_types.hpp"

template <typename T>
__forceinline__ T vorxAtomicFetchAdd(T* address, T value) {
  return __atomic_fetch_add(address, value, __ATOMIC_RELAXED);
}

__forceinline__ int atomicAdd(int* address, int value) { return vorxAtomicFetchAdd(address, value); }
__forceinline__ unsigned int atomicAdd(unsigned int* address, unsigned int value) {
  return vorxAtomicFetchAdd(address, value);
}
__forceinline__ unsigned long long atomicAdd(unsigned long long* address, unsigned long long value) {
  return vorxAtomicFetchAdd(address, value);
}

__forceinline__ float atomicAdd(float* address, float value) {
  unsigned int* bits = reinterpret_cast<unsigned int*>(address);
  unsigned int expected = __atomic_load_n(bits, __ATOMIC_RELAXED);
  for (;;) {
    float current;
    std::memcpy(&current, &expected, sizeof current);
    const float sum = current + value;
    unsigned int desired;
    std::memcpy(&desired, &sum, sizeof desired);
    if (__atomic_compare_exchange_n(bits, &expected, desired, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
      return current;
    }
  }
}

template <typename T>
__forceinline__ T vorxAtomicCAS(T* address, T compare, T value) {
  __atomic_compare_exchange_n(address, &compare, value, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  return compare;  // holds the old value whether or not the swap happened
}

__forceinline__ int atomicCAS(int* address, int compare, int value) { return vorxAtomicCAS(address, compare, value); }
__forceinline__ unsigned int atomicCAS(unsigned int* address, unsigned int compare, unsigned int value) {
  return vorxAtomicCAS(address, compare, value);
}
__forceinline__ unsigned long long atomicCAS(unsigned long long* address, unsigned long long compare,
                                    unsigned long long value) {
  return vorxAtomicCAS(address, compare, value);
}

__forceinline__ int atomicExch(int* address, int value) { return __atomic_exchange_n(address, value, __ATOMIC_ACQ_REL); }
__forceinline__ unsigned int atomicExch(unsigned int* address, unsigned int value) {
  return __atomic_exchange_n(address, value, __ATOMIC_ACQ_REL);
}

__forceinline__ unsigned int atomicOr(unsigned int* address, unsigned int value) {
  return __atomic_fetch_or(address, value, __ATOMIC_RELAXED);
}

__forceinline__ void __threadfence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

namespace vorx::device {

/// Takes a lock word from 0 to 1; true when this thread got it. Acquire:
/// what the last holder wrote before its unlock is visible after it.
__forceinline__ bool tryLock(int* word) {
  int expected = 0;
  return __atomic_compare_exchange_n(word, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

/// Releases a lock word: every earlier write of this thread is visible to
/// the next holder. A release store is all the host needs.
__forceinline__ void unlock(int* word) { __atomic_store_n(word, 0, __ATOMIC_RELEASE); }

/// Reads a word that other threads of the launch may be setting with
/// atomics, without ordering anything else (a bit-map check before an atomicOr).
__forceinline__ unsigned int loadRelaxed(const unsigned int* word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }

/// Reads and writes of words that other threads of the launch may write at
/// the same time, any one of them winning (a result slot that every
/// colliding partner fills, a bucket's trailer). On a GPU such accesses are
/// simply word-sized; in C++ they race unless atomic. They order nothing else.
__forceinline__ int loadRelaxed(const int* word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }
__forceinline__ void storeRelaxed(int* word, int value) { __atomic_store_n(word, value, __ATOMIC_RELAXED); }
__forceinline__ int2 loadRelaxed(const int2* word) {
  int2 value;
  __atomic_load(word, &value, __ATOMIC_RELAXED);
  return value;
}
__forceinline__ void storeRelaxed(int2* word, int2 value) { __atomic_store(word, &value, __ATOMIC_RELAXED); }

}  // namespace vorx::device
