#pragma once
// The grid's device record: what every grid kernel knows about the grid.
// Plain data, copied byte for byte from the host (GridCuda::m_data) to the
// device (GridCuda::d_data); the field offsets below are binding for both.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx {

/// The grid's own counters: what a frame's population and walks could not
/// do, counted on the device and read back by the driver after every check,
/// and the counts of the pair searches and narrow phases. Each grid has its
/// own, so that grids checked at the same time do not count into each
/// other's.
struct GridStatus {
  unsigned int collisions;      ///< colliding pairs of the last narrow phase over the pair list
  unsigned int candidatePairs;  ///< candidate pairs of the last pair search, listed or not
  /// Meetings of box-overlapping tetrahedra in a cell during the last pair
  /// search, before each pair is kept to one cell and one walk.
  unsigned int cellMeetings;
  unsigned int lostInsertions;  ///< (tetrahedron, cell) entries that found no bucket within the probe limit
  /// Tetrahedra left out of the grid or of a walk: a non-finite extent, or
  /// more cells at their level than a grid built for the frame ever gives
  /// (the facade then runs the frame again on such a grid).
  unsigned int skippedTetrahedra;
};

/// A tetrahedron's box as the grid keeps it for the frame: written by the
/// population, read by the walks for every entry they meet, so that an
/// entry's box costs one aligned load instead of five dependent ones.
struct alignas(32) StoredBox {
  float3 lo;
  float3 hi;
};

/// A tetrahedron's four vertices as the grid keeps them for the frame, in
/// one cache line: the narrow phase reads a candidate with one load instead
/// of an index load and four scattered vertex loads.
struct alignas(64) PackedTetrahedron {
  float4 v[4];
};

/// Words of an object's occupancy map (occupancy.cuh): 64^3 bits, then one
/// word that is non-zero when a box covered too many cells to be marked.
inline constexpr int kOccupancyAllWord = 64 * 64 * 64 / 32;
inline constexpr int kOccupancyWords = kOccupancyAllWord + 1;

struct GridData {
  int2* d_grid;         ///< gridSize x bucketSize entries (see bucket.cuh for a bucket's layout)
  std::int32_t gridSize;    ///< buckets
  std::int32_t bucketSize;  ///< entries per bucket: 128 data slots and 5 trailer entries
  std::int32_t levelSize;   ///< buckets per level; the modulus of the simple and FNV hashes
  std::int32_t hashMode;    ///< which cell hash the kernels use (probe_sequence.cuh)
  std::int32_t frame;       ///< stamp of the current frame: buckets stamped otherwise are empty
  std::int32_t numLevels;   ///< highest level any object stores at this frame: max(topLevel[0], topLevel[1])
  CollObjCuda::CollObjData** d_objects;  ///< [0] object A, [1] object B, indexed by an entry's object id
  /// Half the level-0 cell edge of each object (index = object id). Fixed when
  /// the grid is built, so that cells keep their size from frame to frame.
  float halfCell[2];
  GridStatus* d_status;  ///< the frame's counts of what population could not do
  /// Per object id, its tetrahedra in spatial order: d_order[id][rank] is a
  /// tetrahedron index. Threads, grid entries, stored boxes and candidate
  /// pairs all count in ranks, so that neighbouring threads work on
  /// neighbouring tetrahedra and a cell's entries have neighbouring boxes.
  const int* d_order[2];
  StoredBox* d_boxes[2];  ///< per object id and rank, the tetrahedron's box this frame
  PackedTetrahedron* d_packed[2];  ///< per object id and rank, the tetrahedron's vertices this frame
  /// Per object id and rank, the tetrahedron's four vertex indices, fixed
  /// when the grid is built: the population reads them in rank order instead
  /// of gathering them through d_order from all over the index array.
  const uint4* d_rankedTets[2];
  /// Per object id, where its tetrahedra are this frame (occupancy.cuh).
  unsigned int* d_occupancy[2];
  /// Per object id, the level of its largest tetrahedron this frame in its
  /// own grid: no tetrahedron of it is stored higher, and no walk through
  /// its grid goes higher (grid_query.cuh).
  std::int32_t topLevel[2];
  /// Per object id and rank, 1 when the tetrahedron can meet the other
  /// object this frame (occupancy.cuh), else 0: the population decides it
  /// for every rank once both occupancy maps are complete, and the walks
  /// read this byte instead of taking each tetrahedron's box through the
  /// other object's map again.
  unsigned char* d_mayMeetOther[2];
};

static_assert(std::is_trivially_copyable_v<GridData>, "GridData is copied byte for byte to the device");
static_assert(offsetof(GridData, d_grid) == 0);
static_assert(offsetof(GridData, gridSize) == 8);
static_assert(offsetof(GridData, bucketSize) == 12);
static_assert(offsetof(GridData, levelSize) == 16);
static_assert(offsetof(GridData, hashMode) == 20);
static_assert(offsetof(GridData, frame) == 24);
static_assert(offsetof(GridData, numLevels) == 28);
static_assert(offsetof(GridData, d_objects) == 32);
static_assert(offsetof(GridData, halfCell) == 40);
static_assert(offsetof(GridData, d_status) == 48);
static_assert(offsetof(GridData, d_order) == 56);
static_assert(offsetof(GridData, d_boxes) == 72);
static_assert(offsetof(GridData, d_packed) == 88);
static_assert(offsetof(GridData, d_rankedTets) == 104);
static_assert(offsetof(GridData, d_occupancy) == 120);
static_assert(offsetof(GridData, topLevel) == 136);
static_assert(offsetof(GridData, d_mayMeetOther) == 144);
static_assert(sizeof(GridData) == 160);
static_assert(sizeof(PackedTetrahedron) == 64);
static_assert(sizeof(StoredBox) == 32);

}  // namespace vorx
