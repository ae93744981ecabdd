// Events. Every call of the CPU device is synchronous, so an event records
// the moment the host reaches it and is complete at once.

#include <chrono>

#include "vorx_device/cpu/errors.hpp"

// The object behind a cudaEvent_t handle. Its time comes from the monotonic steady clock, so
// changes to the wall clock never affect an interval. recorded stays false until cudaEventRecord
// runs, which lets elapsed-time queries reject events that were never recorded.
struct CUevent_st {
  std::chrono::steady_clock::time_point time{};
  bool recorded = false;
};

using vorx::device::cpu::recordError;

cudaError_t cudaEventCreate(cudaEvent_t* event) {
  if (event == nullptr) return recordError(cudaErrorInvalidValue);
  *event = new CUevent_st();
  return cudaSuccess;
}

// Frees the object that cudaEventCreate allocated with new; a null handle is refused rather than
// deleted.
cudaError_t cudaEventDestroy(cudaEvent_t event) {
  if (event == nullptr) return recordError(cudaErrorInvalidResourceHandle);
  delete event;
  return cudaSuccess;
}

// The stream is ignored, because nothing is queued; the event takes the host's time at this call.
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t) {
  if (event == nullptr) return recordError(cudaErrorInvalidResourceHandle);
  event->time = std::chrono::steady_clock::now();
  event->recorded = true;
  return cudaSuccess;
}

// There is never pending work to wait for, so any non-null event counts as complete.
cudaError_t cudaEventSynchronize(cudaEvent_t event) {
  return event != nullptr ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end) {
  if (ms == nullptr) return recordError(cudaErrorInvalidValue);
  if (start == nullptr || end == nullptr || !start->recorded || !end->recorded) {
    return recordError(cudaErrorInvalidResourceHandle);
  }
  *ms = std::chrono::duration<float, std::milli>(end->time - start->time).count();
  return cudaSuccess;
}
