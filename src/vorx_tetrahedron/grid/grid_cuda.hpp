#pragma once
// The hierarchical hash grid of one pair of objects: its sizing, its device
// buffers, and the per-frame check with its timings and counts.
//
// Every tetrahedron is stored at one level, chosen by its extent, in every
// cell of that level its box covers; cells are hashed into a table of
// fixed-size buckets (see bucket.cuh, probe_sequence.cuh). Candidate pairs
// are found by looking each tetrahedron up in the other object's cells at
// its own and every coarser level (grid_query.cuh).

#include <cfloat>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/box_pass.hpp"
#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/grid/bucket_table.hpp"
#include "vorx_tetrahedron/grid/grid_data.hpp"
#include "vorx_tetrahedron/grid/grid_report.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx {

/// The grid check's modes: a candidate-pair list, or the narrow phase during the walk.
inline constexpr int kGridModePairList = 2;
inline constexpr int kGridModeNoPairs = 5;

/// Throws std::invalid_argument for any other mode. (An unknown mode would
/// leave the check without an object-against-object step and every result
/// at -1, which reads as "nothing collides".)
inline void requireGridMode(int mode) {
  if (mode != kGridModePairList && mode != kGridModeNoPairs) {
    throw std::invalid_argument("Unknown mode! The grid check takes mode 2 (pair list) or 5 (no pairs), not " +
                                std::to_string(mode));
  }
}

class GridCuda {
 public:
  using GridData = vorx::GridData;

  /// An empty grid of objA (object id 0) and objB (object id 1). The objects
  /// must outlive the grid.
  GridCuda(CollObjCuda* objA, CollObjCuda* objB);
  GridCuda(const GridCuda&) = delete;
  GridCuda& operator=(const GridCuda&) = delete;
  ~GridCuda();

  /// Base cell sizes of both objects and the level count, from the extents
  /// the objects' last box pass found; prints the extent histograms and
  /// "MinA: "/"MinB: ". Returns the milliseconds taken.
  float computeDataGlobal();

  /// Chooses the table for hash mode `mode` (0 to 3 uniform, others layered),
  /// takes it, and initialises it if it is new.
  void init(int mode);
  void createHierarchyGridUniform();
  void createHierarchyGridLayered();
  /// init on a table of a chosen size instead (gridSize buckets, levelSize
  /// per level): for studies of the load factor, and tests of a full table.
  void initWithTable(int mode, int gridSize, int levelSize);

  /// Uploads m_data.
  void memcpyGridData();
  /// Sets the frame stamp of the device record.
  void setFrame(int frame);
  /// Marks every bucket of a table of the grid's pool "never claimed" and
  /// resets both objects' results.
  void initializeHierarchialGridsGlobal();
  /// True when the boxes of the two objects (the frame's box pass) meet.
  bool objBBoxOverlap();

  /// One grid detection: population, the optional self pass, then object
  /// against object, with mode 2 (candidate-pair list, sorted and made
  /// unique) or 5 (narrow phase during the walk). Throws
  /// std::invalid_argument, before anything runs, for another mode, a block
  /// size outside 1..1024 or an overlap test without a GPU test (the latter
  /// only when a narrow phase would run).
  /// `boxes` is the frame's box pass of the two objects; the steps below
  /// read it until the next check. Returns what the check measured and
  /// counted, which report() keeps until the next check.
  const GridReport& checkCollision(const BoxPass& boxes, int overlapTest, bool selfCollision, unsigned int blockSize,
                                   int mode);
  /// The same on the calling thread's last box pass (computeBBox).
  const GridReport& checkCollision(int overlapTest, bool selfCollision, unsigned int blockSize, int mode);
  /// The last check's timings and counts; the steps below write theirs into it.
  const GridReport& report() const { return m_report; }

  // The steps of checkCollision, each on its own.
  void populateGridGlobal(unsigned int threads, bool selfCollision);
  void findAllPairsHierarchicalGlobal(unsigned int threads);
  void findAllPairsSelfCollisions(bool first, unsigned int threads);
  void cleanUpColPairsAndLaunchColDet(int type, unsigned int threads);
  void cleanUpColPairsAndLaunchColDetSelfCollisions(int type, bool first, unsigned int threads);
  void checkSelfCollisionsThrust(int type, unsigned int threads);
  void checkCollisionNoPairs(unsigned int threads, int type);
  void checkSelfCollisionsNoPairs(unsigned int threads, int type);
  /// The last narrow phase's collisions into the report's numSelfColA (first) or numSelfColB.
  void getSelfColCount(bool first);

  /// Capacity of the candidate-pair list; it grows with the pairs found.
  std::size_t pairCapacity() const { return m_pairs.size(); }
  /// The most candidate pairs one search of this grid has listed (between
  /// the meshes or within one); the pair list is sized by it.
  std::uint64_t mostCandidatePairs() const { return m_mostCandidatePairs; }
  /// Device bytes this grid holds of its own (the shared table not counted).
  std::uint64_t ownBytes() const;
  /// What a grid holds of its own at most, for a pair of `tetrahedra` in all
  /// whose frames found at most `mostCandidatePairs` candidates: per
  /// tetrahedron its box, rank, ordered vertex indices and packed vertices
  /// (116 bytes, 128 stated); a pair list of 1.25 times the larger of 4 per
  /// tetrahedron and the most candidates, plus 1,024 slots, of 8 bytes each;
  /// and 96 KB of records and occupancy maps. Beside it, one bucket table per
  /// table size in use, shared by every grid of that size.
  static std::uint64_t ownBytesBound(std::uint64_t tetrahedra, std::uint64_t mostCandidatePairs);
  /// The pool of tables this grid's checks lease from.
  const BucketTablePool& tables() const { return *m_tables; }

  /// The grid's own counters (GridStatus): set to 0, and read back.
  void resetCounter(unsigned int GridStatus::*counter);
  unsigned int readCounter(unsigned int GridStatus::*counter) const;

  /// Where the grid's sizing and memory lines go; null drops them. Set by
  /// the facade that owns the grid.
  std::ostream* log = &std::cout;

  GridData* d_data = nullptr;
  GridData m_data{};
  CollObjCuda* m_objA = nullptr;
  CollObjCuda* m_objB = nullptr;
  int m_blockSize = 512;

 private:
  void allocateRecords(int mode);
  void allocateRankedBuffers(int id, CollObjCuda& object);
  void computeSpatialOrder(CollObjCuda& object, int* order);
  void allocate();
  void setLevelsForFrame();
  void resetStatus();
  void readStatus();
  /// A table for one check, named in m_data with a fresh stamp (not yet uploaded).
  BucketTablePool::Lease leaseTable();
  /// Runs `search` (which appends to the pair list) and, when the list was
  /// too small, grows it and runs the search again; returns the pair count.
  template <typename Search>
  int collectPairs(Search&& search);
  void growPairs(std::size_t count);
  void launchNoPairs(CollObjCuda* X, CollObjCuda* Y, NarrowPhaseChoice narrow, unsigned int threads);

  GridReport m_report;
  std::shared_ptr<BucketTablePool> m_tables;
  DeviceBuffer<GridData> m_record;
  DeviceBuffer<CollObjCuda::CollObjData*> m_objects;
  DeviceBuffer<GridStatus> m_status;
  DeviceBuffer<StoredBox> m_boxes[2];
  DeviceBuffer<int> m_order[2];
  DeviceBuffer<uint4> m_rankedTets[2];
  DeviceBuffer<unsigned int> m_occupancy[2];
  DeviceBuffer<PackedTetrahedron> m_packed[2];
  DeviceBuffer<unsigned char> m_mayMeetOther[2];
  DeviceBuffer<int2> m_pairs;
  /// The box pass of the frame being checked; empty before the first.
  BoxPass m_frameBoxes{0.0f, {FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  std::uint64_t m_mostCandidatePairs = 0;
  int m_buildLevels = 1;
};

}  // namespace vorx
