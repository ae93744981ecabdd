#pragma once
// The host-side owner of one tetrahedral mesh on the device.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/collision_data.h"
#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace vorx {

class CollObjCuda {
 public:
  /// The device record of one object; kernels see the object only through it.
  /// Copied byte for byte to the device, so field order and widths are fixed.
  struct CollObjData {
    float4* d_positions;    ///< numPositions vertices, w = 1
    uint4* d_indices;       ///< numIndices tetrahedra, four vertex indices each
    uint32_t numIndices;    ///< tetrahedra (not indices)
    uint32_t numPositions;  ///< vertices
    float3* d_gridMinBox;   ///< GRID_BB per-block minima; entry 0: the object's box minimum
    float3* d_gridMaxBox;   ///< GRID_BB per-block maxima; entry 0: the object's box maximum
    float* d_gridMinAxis;   ///< GRID_BB per-block smallest extents; entry 0: the object's
    float* d_gridMaxAxis;   ///< GRID_BB per-block largest extents; entry 0: the object's
    int2* d_indicesCollision;      ///< per tetrahedron {partner, frame}, -1 for none
    int2* d_indicesSelfCollision;  ///< per tetrahedron {partner in the same object, frame}
    CollisionData::BarycentricData* d_indicesBarycentric;  ///< per tetrahedron
    int32_t objectId;  ///< the id the facade assigned
    /// The object's own spin lock (0 free, 1 held) for the single-kernel box
    /// merges: objects whose boxes are computed at the same time never wait
    /// for each other. In what was padding, so the record keeps its size.
    int32_t semaphore;
  };

  CollObjCuda() = default;
  /// Frees everything the object allocated on the device.
  ~CollObjCuda();
  CollObjCuda(const CollObjCuda&) = delete;
  CollObjCuda& operator=(const CollObjCuda&) = delete;

  /// Allocates the device arrays and record for the given counts and uploads
  /// the record; m_data.objectId must be set before. Exits the process with
  /// the CUDA error line when an allocation fails.
  void malloc(uint32_t numPositions, uint32_t numIndices);

  /// Uploads numPositions x 4 floats (x, y, z, 1 per vertex).
  void memcpyPositions(float* positions);

  /// Uploads numIndices x 4 vertex indices.
  void memcpyIndices(unsigned int* indices);

  /// Sets every pair and self-collision result to {-1, -1}.
  void resetIndicesCollision();

  /// Partner per tetrahedron (x word), -1 for none.
  void getIndicesCollision(std::vector<int>& indicesCollision);
  /// The same, plus the barycentric record per tetrahedron.
  void getIndicesCollision(std::vector<int>& indicesCollision,
                           std::vector<CollisionData::BarycentricData>& barycentric);
  /// Partner per tetrahedron where the result is stamped with `frame`, else -1.
  void getIndicesCollision(std::vector<int>& indicesCollision, int frame);

  /// Box and smallest and largest tetrahedron extent of the object, into
  /// minBox, maxBox, minAxis, maxAxis (and entry 0 of the partial arrays).
  /// An object without tetrahedra gets an empty box (min > max).
  void computeBBoxAndAxis();
  /// Box only, in a single kernel; prints its two corners.
  void computeBBox();
  /// Box of the vertices (not the tetrahedra), in a single kernel; prints its corners.
  void computeBBoxFast();
  /// Prints the histogram of tetrahedron extents in 20 doubling bins from
  /// the smallest extent (computeBBoxAndAxis must have run).
  void computeAxisAndHistogram();

  CollObjData* d_data = nullptr;
  CollObjData m_data{};
  std::vector<int2> hostIndicesCollision;
  float3 minBox{};
  float3 maxBox{};
  float minAxis = 0.0f;
  float maxAxis = 0.0f;
  float* axes = nullptr;
  int32_t BLOCK_BB = 512;
  int32_t GRID_BB = 0;
  /// Where the object's progress lines (box corners, extent histogram) go;
  /// null drops them. Set by the facade that owns the object.
  std::ostream* log = &std::cout;

 private:
  void downloadIndicesCollision();
  void release();

  /// Owners of the arrays m_data, d_data and axes point to.
  struct Buffers {
    DeviceBuffer<float4> positions;
    DeviceBuffer<uint4> indices;
    DeviceBuffer<int2> indicesCollision;
    DeviceBuffer<int2> indicesSelfCollision;
    DeviceBuffer<CollisionData::BarycentricData> barycentric;
    DeviceBuffer<float3> gridMinBox;
    DeviceBuffer<float3> gridMaxBox;
    DeviceBuffer<float> gridMinAxis;
    DeviceBuffer<float> gridMaxAxis;
    DeviceBuffer<float> axes;
    DeviceBuffer<CollObjData> record;
  };
  Buffers m_buffers;
};

static_assert(sizeof(CollisionData::BarycentricData) == 20, "BarycentricData is 20 bytes on the device");
static_assert(offsetof(CollObjCuda::CollObjData, d_positions) == 0);
static_assert(offsetof(CollObjCuda::CollObjData, d_indices) == 8);
static_assert(offsetof(CollObjCuda::CollObjData, numIndices) == 16);
static_assert(offsetof(CollObjCuda::CollObjData, numPositions) == 20);
static_assert(offsetof(CollObjCuda::CollObjData, d_gridMinBox) == 24);
static_assert(offsetof(CollObjCuda::CollObjData, d_gridMaxBox) == 32);
static_assert(offsetof(CollObjCuda::CollObjData, d_gridMinAxis) == 40);
static_assert(offsetof(CollObjCuda::CollObjData, d_gridMaxAxis) == 48);
static_assert(offsetof(CollObjCuda::CollObjData, d_indicesCollision) == 56);
static_assert(offsetof(CollObjCuda::CollObjData, d_indicesSelfCollision) == 64);
static_assert(offsetof(CollObjCuda::CollObjData, d_indicesBarycentric) == 72);
static_assert(offsetof(CollObjCuda::CollObjData, objectId) == 80);
static_assert(offsetof(CollObjCuda::CollObjData, semaphore) == 84);
static_assert(sizeof(CollObjCuda::CollObjData) == 88);

}  // namespace vorx
