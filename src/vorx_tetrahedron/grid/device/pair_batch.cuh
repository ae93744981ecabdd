#pragma once
// A thread's candidate pairs on their way into the pair list. Pairs gather
// in a small local batch and take their places in the list with one atomic
// add per batch: a counter that every thread bumps for every pair is the
// pair search's most contended word.

#include "vorx_device/device.cuh"

namespace vorx::cuda {

class PairBatch {
 public:
  /// `counter` counts the search's candidate pairs.
  __device__ __forceinline__ explicit PairBatch(unsigned int* counter) : m_counter(counter) {}

  __device__ __forceinline__ void add(int2 pair, int2* pairs, unsigned int capacity) {
    m_pairs[m_count++] = pair;
    if (m_count == kSize) flush(pairs, capacity);
  }

  /// Reserves places for the batch and writes the pairs that fit; the
  /// counter counts them all, so that the driver sees an overflow.
  __device__ __forceinline__ void flush(int2* pairs, unsigned int capacity) {
    if (m_count == 0) return;
    const unsigned int first = atomicAdd(m_counter, static_cast<unsigned int>(m_count));
    for (int k = 0; k < m_count; ++k) {
      if (first + k < capacity) pairs[first + k] = m_pairs[k];
    }
    m_count = 0;
  }

 private:
  static constexpr int kSize = 16;
  unsigned int* m_counter;
  int2 m_pairs[kSize];
  int m_count = 0;
};

}  // namespace vorx::cuda
