#pragma once
// The kernels of the hierarchical grid. Host code launches them through
// grid_launchers.hpp. All launches are one-dimensional, one thread per
// bucket, tetrahedron or pair.
//
// Every kernel receives the grid's record (GridData) by value: a small,
// trivially copyable view of the grid's buffers, so a kernel reads the
// grid's sizes and pointers from its parameters instead of from a record in
// device memory. The kernels that find cells take the probing scheme as a
// type (probe_scheme.cuh), chosen by the launcher from the record's hashMode;
// those that test pairs take the overlap test as a type (overlap_call.cuh).
// Each kernel names the launch policy it is compiled for (launch_policy.hpp).

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/grid/grid_data.hpp"
#include "vorx_tetrahedron/grid/kernels/grid_launchers.hpp"

namespace vorx::cuda {

/// Sets every bucket to "never claimed": slots and trailer -1, counter and lock 0.
__global__ void kInitializeHierarchialGridsGlobal(GridData grid);

/// The same for a bare bucket array.
__global__ void kInitializeBuckets(int2* table, int gridSize, int bucketSize);

/// Morton code of every tetrahedron's box centre within the object's box,
/// and order[t] = t, ready to be sorted by code.
__global__ void kSpatialCodes(CollObjData* object, unsigned int* codes, int* order);
/// rankedTets[rank] = the vertex indices of tetrahedron order[rank].
__global__ void kRankTetrahedra(CollObjData* object, const int* order, uint4* rankedTets);

/// One thread per rank: keeps each tetrahedron's box for the frame, and for
/// those that meet the box [boxMin, boxMax] both objects share (all, with
/// self-collisions) its canonically ordered vertices and its cells in the
/// object's occupancy map.
__global__ void __launch_bounds__(PopulationPolicy::kMaxBlockThreads) kStoreTetrahedra(GridData grid, CollObjData* object, float3 boxMin, float3 boxMax,
                                 bool selfCollision);
/// One thread per rank: enters the tetrahedron into the cells its box covers
/// at its level. Without selfCollision only tetrahedra whose box meets the
/// overlap box and a cell the other object occupies are entered.
template <typename Scheme>
__global__ void __launch_bounds__(PopulationPolicy::kMaxBlockThreads) kPopulateGrid(GridData grid, CollObjData* object, float3 boxMin, float3 boxMax, bool selfCollision);

/// Appends every candidate pair of X's tetrahedra in Y's grid, as spatial
/// ranks (GridData::d_order): pairs[i] for i = the pair counter's old value,
/// {t, u} when first, else {u, t}; pairs
/// past `capacity` are counted but not written. The walk with first false
/// (B through A's grid) leaves out the pairs the first walk reports, so each
/// pair is appended once.
template <typename Scheme>
__global__ void __launch_bounds__(PairSearchPolicy::kMaxBlockThreads) kFindAllPairsGPUHierarchialGlobal(GridData grid, CollObjData* X, CollObjData* Y, bool first,
                                                 int2* pairs, unsigned int capacity);

/// The self search of one object without its neighbours: like
/// kFindAllPairsGPUHierarchialGlobal with the object as both sides, but a
/// candidate that shares a face with the thread's tetrahedron (three vertex
/// indices or more) is passed over. Appends {t, u} as ranks. The flag is
/// not read. No step of the driver launches it.
template <typename Scheme>
__global__ void __launch_bounds__(PairSearchPolicy::kMaxBlockThreads) kFindAllPairsSelfCollisions(GridData grid, CollObjData* object, bool first, int2* pairs,
                                            unsigned int capacity);

/// Runs the narrow phase on pairs of ranks {a of A, b of B}; colliding ones are counted
/// and mark both tetrahedra with {partner, frame} unless already marked.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) checkPairCollisions(GridData grid, int numPairs, int2* pairs, CollObjData* A, CollObjData* B,
                                    Test test);

/// The same for self pairs {a, b} of one object, marking its self results.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) checkPairSelfCollisions(GridData grid, int numPairs, int2* pairs, CollObjData* object,
                                        Test test);

/// The grid walk of kFindAllPairsGPUHierarchialGlobal with the narrow phase
/// run at once; a pair whose two tetrahedra are both marked this frame is
/// skipped. The walk of B (object id 1) through A's grid is taken to follow
/// A's through B's, and leaves out the pairs that one tests.
template <typename Scheme, typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckCollisionNoPairs(GridData grid, CollObjData* X, CollObjData* Y, Test test);

}  // namespace vorx::cuda
