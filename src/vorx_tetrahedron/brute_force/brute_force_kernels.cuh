#pragma once
// Brute-force pair kernels: every tetrahedron of A against every tetrahedron
// of B, and every unordered pair within one object, with a box rejection
// before the selected narrow-phase test.

#include <cstdint>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/brute_force/pair_indexer.cuh"
#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::cuda {

using CollObjData = CollObjCuda::CollObjData;

// Each kernel counts what it finds into the counter it is handed (pairs or
// selfPairs), which belongs to the query that launched it, and runs the
// narrow phase as its Test type (overlap_call.cuh).

/// One thread per tetrahedron i of A, looping over B in index order.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckCollision(CollObjData* A, CollObjData* B, Test test, unsigned int* pairs);

/// One thread per tetrahedron i, looping over the tetrahedra j > i.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckSelfCollision(CollObjData* object, Test test, unsigned int* selfPairs);

/// One thread per pair t = i * B.numIndices + j, striding over the grid
/// when pairCount exceeds what one launch holds.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckCollisionNoLoop(std::uint64_t pairCount, CollObjData* A, CollObjData* B, Test test,
                                      unsigned int* pairs, PairIndexer indexer);

/// One thread per ordered pair t = i * numIndices + j; only j > i is tested.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckSelfCollisionNoLoop(std::uint64_t pairCount, CollObjData* object, Test test,
                                          unsigned int* selfPairs, PairIndexer indexer);

// Host-side launchers, defined beside the kernels so that the CPU backend can
// inline a kernel into its thread loop.
void launchCheckCollision(dim3 grid, dim3 block, CollObjData* A, CollObjData* B, NarrowPhaseChoice narrow,
                          unsigned int* pairs);
void launchCheckSelfCollision(dim3 grid, dim3 block, CollObjData* object, NarrowPhaseChoice narrow,
                              unsigned int* selfPairs);
void launchCheckCollisionNoLoop(dim3 grid, dim3 block, std::uint64_t pairCount, CollObjData* A, CollObjData* B,
                                NarrowPhaseChoice narrow, unsigned int* pairs, PairIndexer indexer);
void launchCheckSelfCollisionNoLoop(dim3 grid, dim3 block, std::uint64_t pairCount, CollObjData* object,
                                    NarrowPhaseChoice narrow, unsigned int* selfPairs, PairIndexer indexer);

}  // namespace vorx::cuda
