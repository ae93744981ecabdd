#pragma once
// Kernels of the bounding volumes: per-object boxes and tetrahedron extents
// (longest side of a tetrahedron's own box), reduced block by block.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::cuda {

/// Number of extent histogram bins; bin k holds extents in (m 2^k, m 2^(k+1)].
inline constexpr int kHistogramBins = 20;

/// Block-cooperative (512 threads): entry blockIdx of the object's four
/// partial arrays gets the block's box and smallest and largest extent.
__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBBoxAndMinMaxAxis(CollObjCuda::CollObjData* object);

/// Block-cooperative: reduces the n partials at entries 0, stride, 2 stride,
/// ... ; block b writes its result to entry b * blockDim * stride, the first
/// entry of its own input, so no block overwrites another's input.
__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBBoxAndAxisReduce(CollObjCuda::CollObjData* object, int n, int stride);

/// Block-cooperative: box of the block's tetrahedra, merged into entry 0
/// under the object's spin lock (CollObjData::semaphore).
__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBB(CollObjCuda::CollObjData* object);

/// Block-cooperative: box of the vertices (four per thread), merged into
/// entry 0 under the spin lock.
__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBBFast(CollObjCuda::CollObjData* object);

/// axes[i] = extent of tetrahedron i.
__global__ void kComputeAxis(CollObjCuda::CollObjData* object, float* axes);

/// hist[bin of tetrahedron i's extent] += 1, relative to entry 0 of d_gridMinAxis.
__global__ void kComputeHistogram(CollObjCuda::CollObjData* object, int* hist);

/// The same histogram, counted per block in shared memory first.
__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeHistogramFast(CollObjCuda::CollObjData* object, int* hist);

}  // namespace vorx::cuda
