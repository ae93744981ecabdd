#pragma once
// Bounding boxes of object pairs and their intersection.

#include <array>
#include <utility>

#include "vorx_tetrahedron/bounding/box_pass.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::wrapper_cuda {

/// Boxes and extents of a and b, and their intersection, handed back.
/// The calling thread's bbIntersectionMin/Max[0] show it too.
BoxPass computeBoxes(CollObjCuda* a, CollObjCuda* b);

/// computeBoxes, returning the GPU milliseconds.
float computeBBox(CollObjCuda* a, CollObjCuda* b);

/// Extent along x of the calling thread's last intersection box, 0 when it
/// is empty along x.
float getBBoxOverlap();

/// True when the calling thread's last intersection box is not empty on any
/// axis (touching counts).
bool objBBoxOverlap();

}  // namespace vorx::wrapper_cuda

namespace vorx::cuda {

/// Single-kernel boxes of a and b; their intersection into the caller's
/// corners. Returns the GPU milliseconds.
float computeBBIntersection(CollObjCuda* a, CollObjCuda* b, float3* minOut, float3* maxOut);

/// Launches kComputeAxis: the object's `axes` buffer gets every tetrahedron's extent.
void launchComputeAxis(CollObjCuda* object);

/// Launches kComputeHistogramFast into a device array of 20 counts (which it
/// adds to); entry 0 of d_gridMinAxis must hold the smallest extent.
void launchComputeHistogramFast(CollObjCuda* object, int* d_hist);

}  // namespace vorx::cuda

namespace vorx {

struct TestCollisionDetectionCuda {
  /// CollObjCuda::computeBBox, returned as (minimum corner, maximum corner).
  std::pair<std::array<float, 3>, std::array<float, 3>> computeBBox(CollObjCuda* object);
};

}  // namespace vorx
