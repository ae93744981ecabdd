#include "vorx_tetrahedron/bounding/bounding_box.hpp"

#include <thrust/device_vector.h>
#include <thrust/host_vector.h>

#include <cfloat>
#include <iostream>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/bounding_box_kernels.cuh"
#include "vorx_tetrahedron/common/device_timer.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"
#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/common/log.hpp"

namespace vorx {

namespace {

constexpr float3 kEmptyMin{FLT_MAX, FLT_MAX, FLT_MAX};
constexpr float3 kEmptyMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};

float3 componentMin(const float3& a, const float3& b) {
  return make_float3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

float3 componentMax(const float3& a, const float3& b) {
  return make_float3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

void printCorner(std::ostream& out, const float3& corner) {
  out << corner.x << " " << corner.y << " " << corner.z << std::endl;
}

// The box kernels keep a block's partials in shared arrays of
// BoxPassPolicy::kMaxBlockThreads entries and reduce them as a binary tree, and the
// object's partial arrays hold GRID_BB blocks. A larger block would write
// past the shared arrays, one that is not a power of two would leave
// partials out of the tree, and a smaller one than the object was allocated
// with would need more partials than it has: such launches are refused.
dim3 boxBlock(const CollObjCuda& object) {
  const int size = object.BLOCK_BB;
  const bool fits = size >= 1 && static_cast<unsigned>(size) <= BoxPassPolicy::kMaxBlockThreads && (size & (size - 1)) == 0 &&
                    blocksFor(object.m_data.numIndices, static_cast<unsigned>(size)) <=
                        static_cast<unsigned>(object.GRID_BB);
  if (!fits) {
    throw std::invalid_argument("BLOCK_BB must be a power of two from 1 to " + std::to_string(BoxPassPolicy::kMaxBlockThreads) +
                                " that covers the object's " + std::to_string(object.GRID_BB) + " partial boxes, not " +
                                std::to_string(size));
  }
  return dim3(static_cast<unsigned>(size));
}

}  // namespace

void CollObjCuda::computeBBoxAndAxis() {
  if (m_data.numIndices == 0) {
    minBox = kEmptyMin;
    maxBox = kEmptyMax;
    minAxis = FLT_MAX;
    maxAxis = -FLT_MAX;
    return;
  }
  const dim3 block = boxBlock(*this);
  device::launchCooperative<cuda::kComputeBBoxAndMinMaxAxis>(dim3(static_cast<unsigned>(GRID_BB)), block, d_data);
  // Passes of 512 partials each until one is left in entry 0 (one pass up to
  // 262,144 tetrahedra, two up to 134 million).
  unsigned int partials = static_cast<unsigned>(GRID_BB);
  int stride = 1;
  while (partials > 1) {
    const unsigned int blocks = blocksFor(partials, static_cast<unsigned>(BLOCK_BB));
    device::launchCooperative<cuda::kComputeBBoxAndAxisReduce>(dim3(blocks), block, d_data,
                                                               static_cast<int>(partials), stride);
    partials = blocks;
    stride *= BLOCK_BB;
  }
  device::synchronize();
  cudaMemcpy(&minBox, m_data.d_gridMinBox, sizeof(float3), cudaMemcpyDeviceToHost);
  cudaMemcpy(&maxBox, m_data.d_gridMaxBox, sizeof(float3), cudaMemcpyDeviceToHost);
  cudaMemcpy(&minAxis, m_data.d_gridMinAxis, sizeof(float), cudaMemcpyDeviceToHost);
  cudaMemcpy(&maxAxis, m_data.d_gridMaxAxis, sizeof(float), cudaMemcpyDeviceToHost);
}

namespace {

/// Runs a single-kernel box variant: entry 0 starts empty and every block
/// merges into it.
template <auto Kernel>
void computeMergedBox(CollObjCuda& object, unsigned int blocks) {
  object.minBox = kEmptyMin;
  object.maxBox = kEmptyMax;
  if (blocks != 0) {
    cudaMemcpy(object.m_data.d_gridMinBox, &kEmptyMin, sizeof(float3), cudaMemcpyHostToDevice);
    cudaMemcpy(object.m_data.d_gridMaxBox, &kEmptyMax, sizeof(float3), cudaMemcpyHostToDevice);
    device::launchCooperative<Kernel>(dim3(blocks), boxBlock(object), object.d_data);
    device::synchronize();
    cudaMemcpy(&object.minBox, object.m_data.d_gridMinBox, sizeof(float3), cudaMemcpyDeviceToHost);
    cudaMemcpy(&object.maxBox, object.m_data.d_gridMaxBox, sizeof(float3), cudaMemcpyDeviceToHost);
  }
  printCorner(logStream(object.log), object.minBox);
  printCorner(logStream(object.log), object.maxBox);
}

}  // namespace

void CollObjCuda::computeBBox() { computeMergedBox<cuda::kComputeBB>(*this, static_cast<unsigned>(GRID_BB)); }

void CollObjCuda::computeBBoxFast() {
  // The partial arrays hold GRID_BB entries; only entry 0 is used here, and
  // an object without tetrahedra has none.
  const unsigned int blocks =
      GRID_BB == 0 ? 0 : blocksFor(blocksFor(m_data.numPositions, 4), static_cast<unsigned>(BLOCK_BB));
  computeMergedBox<cuda::kComputeBBFast>(*this, blocks);
}

void CollObjCuda::computeAxisAndHistogram() {
  thrust::device_vector<int> hist(cuda::kHistogramBins, 0);
  if (GRID_BB != 0) {
    device::launch<cuda::kComputeHistogram>(dim3(static_cast<unsigned>(GRID_BB)), boxBlock(*this), d_data,
                                            thrust::raw_pointer_cast(hist.data()));
  }
  device::synchronize();
  const thrust::host_vector<int> counts = hist;
  std::ostream& out = logStream(log);
  for (int bin = 0; bin < cuda::kHistogramBins; ++bin) {
    out << "index: " << bin << "\t elements: " << counts[bin] << std::endl;
  }
  out << "min: " << minAxis << std::endl;
  out << "max: " << maxAxis << std::endl;
}

namespace wrapper_cuda {

BoxPass computeBoxes(CollObjCuda* a, CollObjCuda* b) {
  BoxPass pass;
  pass.milliseconds = timeOnDevice([&] {
    a->computeBBoxAndAxis();
    b->computeBBoxAndAxis();
  });
  pass.lo = componentMax(a->minBox, b->minBox);
  pass.hi = componentMin(a->maxBox, b->maxBox);
  bbIntersectionMin[0] = pass.lo;
  bbIntersectionMax[0] = pass.hi;
  return pass;
}

float computeBBox(CollObjCuda* a, CollObjCuda* b) { return computeBoxes(a, b).milliseconds; }

float getBBoxOverlap() { return BoxPass{0.0f, bbIntersectionMin[0], bbIntersectionMax[0]}.overlapAlongX(); }

bool objBBoxOverlap() { return BoxPass{0.0f, bbIntersectionMin[0], bbIntersectionMax[0]}.overlap(); }

}  // namespace wrapper_cuda

namespace cuda {

float computeBBIntersection(CollObjCuda* a, CollObjCuda* b, float3* minOut, float3* maxOut) {
  const float milliseconds = timeOnDevice([&] {
    a->computeBBox();
    b->computeBBox();
  });
  *minOut = componentMax(a->minBox, b->minBox);
  *maxOut = componentMin(a->maxBox, b->maxBox);
  return milliseconds;
}

void launchComputeAxis(CollObjCuda* object) {
  device::launch<kComputeAxis>(dim3(static_cast<unsigned>(object->GRID_BB)), boxBlock(*object), object->d_data,
                               object->axes);
}

void launchComputeHistogramFast(CollObjCuda* object, int* d_hist) {
  device::launchCooperative<kComputeHistogramFast>(dim3(static_cast<unsigned>(object->GRID_BB)), boxBlock(*object),
                                                   object->d_data, d_hist);
}

}  // namespace cuda

std::pair<std::array<float, 3>, std::array<float, 3>> TestCollisionDetectionCuda::computeBBox(CollObjCuda* object) {
  object->computeBBox();
  return {{object->minBox.x, object->minBox.y, object->minBox.z},
          {object->maxBox.x, object->maxBox.y, object->maxBox.z}};
}

}  // namespace vorx
