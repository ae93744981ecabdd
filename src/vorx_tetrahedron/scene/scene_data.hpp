#pragma once
// What the scene's kernels see of it, by value: device pointers into arrays
// the host owner (Scene) holds, and the figures of the frame. Tetrahedra are
// numbered across the scene body after body, in ascending body id, each
// body's in its caller's order ("global" index). The device stores each
// body's tetrahedra and vertices in a spatial order (tetrahedron_order.hpp)
// at the same body offsets ("stored" index): the arrays that the passes over
// all tetrahedra or vertices read are in stored order; what leaves the walk
// (pair keys, partners, rankOf) is in global order. A body's range is the
// same in both, so bodyOfTet serves both.

#include <cstdint>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/grid/sorted_cell_keys.hpp"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::scene {

/// A tetrahedron of the sorted table, in key order: who it is. Its box is
/// in the table's box columns.
struct SortedEntry {
  int body;  ///< dense body index
  int tet;   ///< global tetrahedron index (its stored index is the table's order)
};

struct Box {
  float3 lo, hi;
};

/// The sorted entries' boxes, one array per bound, so that a walk tests a
/// stretch of entries against one box a lane at a time. Each column holds
/// kBoxLanes - 1 entries past the table's end, which no lane reports, so
/// that the last lane group reads within the array.
inline constexpr int kBoxLanes = 8;

struct BoxColumns {
  float* loX;
  float* loY;
  float* loZ;
  float* hiX;
  float* hiY;
  float* hiZ;
};

/// Counters a frame's kernels add to, read back by the host.
struct FrameCounters {
  unsigned long long cells;
  unsigned long long candidates;
  unsigned long long pairs;
  unsigned int largestExtentBits;  ///< a non-negative float's bits order as the float does
  unsigned int levelMask;          ///< bit l: level l holds a cell
};

/// How the pairs of two bodies are decided before any tetrahedron is read.
struct BodyFilter {
  const std::uint32_t* groups;
  const std::uint32_t* masks;
  const std::uint32_t* allowedBits;  ///< numBodies x numBodies bits of a caller's predicate, or null
  int numBodies;
  int selfMode;                      ///< SelfCollision as an int
};

/// The body map (scene/device/body_map.cuh): resolution^3 voxels over the
/// scene's box, each kEmptyVoxel, a dense body index, or kMixedVoxel. A
/// voxel range packs into one word, five bits per bound.
inline constexpr int kVoxelBits = 5;
inline constexpr int kLargestBodyMapResolution = 1 << kVoxelBits;

struct BodyMap {
  int* voxels;
  float3 origin;
  float3 inverse;  ///< voxels per unit length, per axis
  int resolution;
};

struct SceneData {
  // Per body (dense index, ascending id), per tetrahedron, per vertex.
  const int* bodyIds;
  const int* bodyFirstTet;
  const int* bodyOfTet;
  const uint4* tets;            ///< per stored tetrahedron, its stored vertex indices
  const int* globalOfStored;    ///< per stored tetrahedron, its global index
  const float3* positions;
  /// Per vertex, its voxel of the body map, packed (packVertexVoxel): a
  /// tetrahedron's box covers the voxels between its vertices' least and
  /// greatest, as voxel indices rise with the coordinate.
  int* vertexVoxels;
  int numVertices;
  int numTets;
  int numEntries;  ///< of them in the table: those that may be in a pair

  BodyMap bodyMap;

  sorted_cells::Levels levels;
  FrameCounters* counters;

  // The sorted table, over numEntries tetrahedra.
  unsigned long long* keys;
  int* order;   ///< stored tetrahedron of each sorted entry
  int* rankOf;  ///< sorted entry of each global tetrahedron
  SortedEntry* entries;
  BoxColumns boxes;                      ///< of each sorted entry
  narrow_phase::TetVertices* canonical;  ///< vertices of each sorted entry, in canonical order
  int* runEnd;                           ///< at a run's head: one past its last entry
  int2* runBodies;                       ///< at a run's head: the least and greatest body in it
  /// One past the last entry of the same body in the same run. Entries of a
  /// run are in stored order, so a body's entries in it are contiguous.
  int* bodyRunEnd;
  Box* runBounds;  ///< at a run's head: the box around its entries
  /// Per stored tetrahedron, its box's voxel range (packed), then 1 where it
  /// enters the table; in rankOf's memory, which the sorted entries take over.
  /// (The frame's largest box side, which the levels are chosen from, is
  /// taken over these tetrahedra alone: no other box enters the table.)
  int* entryFlags;
  sorted_cells::TableView table;

  BodyFilter filter;

  // Colliding pairs: (lesser global tetrahedron << pairKeyShift) | greater,
  // the shift just wide enough for the tetrahedron count, so that the
  // keys' sort has as few digits to pass over as the count allows.
  unsigned long long* pairKeys;
  int pairKeyShift;
  unsigned long long pairCapacity;

  /// Per global tetrahedron, a partner it collides with, or -1; null where
  /// every pair is listed. Where set, the walk answers per tetrahedron: it
  /// records partners instead of pairs, and skips a pair whose two
  /// tetrahedra both have one already.
  int* partners;
};

}  // namespace vorx::scene
