#pragma once
// The device's sorts over device memory, for host drivers of device code:
//   vorx::device::sortKeys(keys, count)             ascending 64-bit keys
//   vorx::device::sortByKey(keys, values, count)    32- or 64-bit keys, int values alike
//   vorx::device::uniqueSortedKeys(keys, count)     drops repeats, new length
//   vorx::device::selectFlagged(flags, count, out)  the indices of nonzero flags, in order
// On the GPU they are Thrust's (CUB's radix sorts). The CPU device has a
// radix sort of its own: Thrust's algorithms on its OpenMP system read their
// scratch arrays through references bound to null system tags, undefined
// behaviour that UndefinedBehaviorSanitizer rightly reports on every sort.

#if defined(VORX_DEVICE_CUDA)
#include "vorx_device/cuda/sorting.cuh"
#else
#include "vorx_device/cpu/sorting.hpp"
#endif
