#pragma once
// GPU time of a step: a pair of events around its launches in the default
// stream, waited for at the end. The interval holds the launches, any
// synchronisation inside the step and the read-backs placed in it.

#include "vorx_device/runtime.hpp"

namespace vorx {

/// Runs `step` between two recorded events and returns the elapsed milliseconds.
template <typename Step>
float timeOnDevice(Step&& step) {
  cudaEvent_t start = nullptr;
  cudaEvent_t stop = nullptr;
  cudaEventCreate(&start);
  cudaEventCreate(&stop);
  cudaEventRecord(start, nullptr);
  step();
  cudaEventRecord(stop, nullptr);
  cudaEventSynchronize(stop);
  float milliseconds = 0.0f;
  cudaEventElapsedTime(&milliseconds, start, stop);
  cudaEventDestroy(start);
  cudaEventDestroy(stop);
  return milliseconds;
}

}  // namespace vorx
