#include "vorx_tetrahedron/bounding/bounding_box_kernels.cuh"

#include <cfloat>

#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/common/spin_lock.cuh"
#include "vorx_tetrahedron/objects/tetrahedron_access.cuh"

namespace vorx::cuda {

namespace {


/// Serialises the merges of the single-kernel box variants into entry 0.
/// The shared partials of one block: box minima at [t], maxima at
/// [blockDim + t], and the extents laid out the same way.
struct BlockBounds {
  float3* boxes;
  float* extents;
};

__device__ __forceinline__ void setNeutral(BlockBounds s, unsigned int t) {
  s.boxes[t] = make_float3(FLT_MAX, FLT_MAX, FLT_MAX);
  s.boxes[blockDim.x + t] = make_float3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  s.extents[t] = FLT_MAX;
  s.extents[blockDim.x + t] = -FLT_MAX;
}

/// Tree reduction of the block's partials into slot 0, one phase per step.
__device__ __forceinline__ void reduceBlock(BlockBounds s) {
  for (unsigned int stride = blockDim.x / 2; stride > 0; stride /= 2) {
    device::forEachThreadOfBlock([&](unsigned int t) {
      if (t >= stride) return;
      s.boxes[t] = min3(s.boxes[t], s.boxes[t + stride]);
      s.boxes[blockDim.x + t] = max3(s.boxes[blockDim.x + t], s.boxes[blockDim.x + t + stride]);
      s.extents[t] = minf(s.extents[t], s.extents[t + stride]);
      s.extents[blockDim.x + t] = maxf(s.extents[blockDim.x + t], s.extents[blockDim.x + t + stride]);
    });
  }
}

__device__ __forceinline__ void writePartial(const CollObjCuda::CollObjData& object, BlockBounds s,
                                             unsigned int entry) {
  object.d_gridMinBox[entry] = s.boxes[0];
  object.d_gridMaxBox[entry] = s.boxes[blockDim.x];
  object.d_gridMinAxis[entry] = s.extents[0];
  object.d_gridMaxAxis[entry] = s.extents[blockDim.x];
}

/// Merges the block's box (slot 0) into entry 0 while holding the object's
/// spin lock; `object` is the record in device memory, where the lock lives.
__device__ __forceinline__ void mergeBoxIntoEntryZero(CollObjCuda::CollObjData& object, BlockBounds s) {
  withSpinLock(&object.semaphore, [&] {
    object.d_gridMinBox[0] = min3(object.d_gridMinBox[0], s.boxes[0]);
    object.d_gridMaxBox[0] = max3(object.d_gridMaxBox[0], s.boxes[blockDim.x]);
  });
}

/// The first phase of the per-tetrahedron reductions: slot t gets the box
/// and extent of tetrahedron blockIdx * blockDim + t, or neutral values past
/// the last tetrahedron.
__device__ __forceinline__ void loadBlockTetrahedra(const CollObjCuda::CollObjData& object, BlockBounds s) {
  device::forEachThreadOfBlock([&](unsigned int t) {
    setNeutral(s, t);
    const unsigned int i = blockIdx.x * blockDim.x + t;
    if (i >= object.numIndices) return;
    const LoadedTetrahedron tet = loadTetrahedron(object, i);
    const float extent = extentOf(tet);
    s.boxes[t] = tet.box.lo;
    s.boxes[blockDim.x + t] = tet.box.hi;
    s.extents[t] = extent;
    s.extents[blockDim.x + t] = extent;
  });
}

/// The bounds of the block's tetrahedra reduced into slot 0; then thread 0
/// hands them to `finish`.
template <typename Finish>
__device__ __forceinline__ void reduceTetrahedraOfBlock(const CollObjCuda::CollObjData& object, Finish finish) {
  VORX_BLOCK_SHARED float3 boxes[2 * BoxPassPolicy::kMaxBlockThreads];
  VORX_BLOCK_SHARED float extents[2 * BoxPassPolicy::kMaxBlockThreads];
  const BlockBounds s{boxes, extents};
  loadBlockTetrahedra(object, s);
  reduceBlock(s);
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t == 0) finish(s);
  });
}

__device__ __forceinline__ int histogramBin(float extent, float smallest) {
  float bound = smallest * 2.0f;
  int bin = 0;
  while (bound < extent && bin < kHistogramBins - 1) {
    bound *= 2.0f;
    ++bin;
  }
  return bin;
}

}  // namespace

__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBBoxAndMinMaxAxis(CollObjCuda::CollObjData* objectPointer) {
  const CollObjCuda::CollObjData& object = *objectPointer;
  reduceTetrahedraOfBlock(object, [&](BlockBounds s) { writePartial(object, s, blockIdx.x); });
}

__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBBoxAndAxisReduce(CollObjCuda::CollObjData* objectPointer, int n, int stride) {
  VORX_BLOCK_SHARED float3 boxes[2 * BoxPassPolicy::kMaxBlockThreads];
  VORX_BLOCK_SHARED float extents[2 * BoxPassPolicy::kMaxBlockThreads];
  const BlockBounds s{boxes, extents};
  const CollObjCuda::CollObjData& object = *objectPointer;
  const unsigned int firstEntry = blockIdx.x * blockDim.x * static_cast<unsigned int>(stride);
  device::forEachThreadOfBlock([&](unsigned int t) {
    setNeutral(s, t);
    const unsigned int partial = blockIdx.x * blockDim.x + t;
    if (partial >= static_cast<unsigned int>(n)) return;
    const unsigned int entry = partial * static_cast<unsigned int>(stride);
    s.boxes[t] = object.d_gridMinBox[entry];
    s.boxes[blockDim.x + t] = object.d_gridMaxBox[entry];
    s.extents[t] = object.d_gridMinAxis[entry];
    s.extents[blockDim.x + t] = object.d_gridMaxAxis[entry];
  });
  reduceBlock(s);
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t == 0) writePartial(object, s, firstEntry);
  });
}

__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBB(CollObjCuda::CollObjData* objectPointer) {
  reduceTetrahedraOfBlock(*objectPointer, [&](BlockBounds s) { mergeBoxIntoEntryZero(*objectPointer, s); });
}

__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeBBFast(CollObjCuda::CollObjData* objectPointer) {
  VORX_BLOCK_SHARED float3 boxes[2 * BoxPassPolicy::kMaxBlockThreads];
  VORX_BLOCK_SHARED float extents[2 * BoxPassPolicy::kMaxBlockThreads];
  const BlockBounds s{boxes, extents};
  CollObjCuda::CollObjData& object = *objectPointer;
  device::forEachThreadOfBlock([&](unsigned int t) {
    setNeutral(s, t);
    const unsigned int first = 4 * (blockIdx.x * blockDim.x + t);
    for (unsigned int v = first; v < first + 4 && v < object.numPositions; ++v) {
      const float3 p = xyz(object.d_positions[v]);
      s.boxes[t] = min3(s.boxes[t], p);
      s.boxes[blockDim.x + t] = max3(s.boxes[blockDim.x + t], p);
    }
  });
  reduceBlock(s);
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t == 0) mergeBoxIntoEntryZero(object, s);
  });
}

__global__ void kComputeAxis(CollObjCuda::CollObjData* object, float* axes) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= object->numIndices) return;
  axes[i] = extentOf(loadTetrahedron(*object, i));
}

__global__ void kComputeHistogram(CollObjCuda::CollObjData* object, int* hist) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= object->numIndices) return;
  const int bin = histogramBin(extentOf(loadTetrahedron(*object, i)), object->d_gridMinAxis[0]);
  atomicAdd(&hist[bin], 1);
}

__global__ void __launch_bounds__(BoxPassPolicy::kMaxBlockThreads) kComputeHistogramFast(CollObjCuda::CollObjData* objectPointer, int* hist) {
  VORX_BLOCK_SHARED int blockHist[kHistogramBins];
  const CollObjCuda::CollObjData& object = *objectPointer;
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t < kHistogramBins) blockHist[t] = 0;
  });
  device::forEachThreadOfBlock([&](unsigned int t) {
    const unsigned int i = blockIdx.x * blockDim.x + t;
    if (i >= object.numIndices) return;
    atomicAdd(&blockHist[histogramBin(extentOf(loadTetrahedron(object, i)), object.d_gridMinAxis[0])], 1);
  });
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t < kHistogramBins) atomicAdd(&hist[t], blockHist[t]);
  });
}

}  // namespace vorx::cuda
