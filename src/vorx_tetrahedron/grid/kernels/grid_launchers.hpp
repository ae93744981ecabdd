#pragma once
// Host-side launchers of the grid kernels, defined beside the kernels (so that
// the CPU backend can inline a kernel into its thread loop) and callable from
// host-only code. Each takes the grid's record, which the kernel receives
// by value; the launchers of the kernels that find cells choose the probing
// scheme from its hashMode.

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/grid/grid_data.hpp"

namespace vorx::cuda {

using CollObjData = CollObjCuda::CollObjData;

void launchInitializeHierarchialGrids(dim3 blocks, dim3 threads, const GridData& grid);
void launchInitializeBuckets(dim3 blocks, dim3 threads, int2* table, int gridSize, int bucketSize);
void launchSpatialCodes(dim3 blocks, dim3 threads, CollObjData* object, unsigned int* codes, int* order);
void launchRankTetrahedra(dim3 blocks, dim3 threads, CollObjData* object, const int* order, uint4* rankedTets);
void launchStoreTetrahedra(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* object, float3 boxMin,
                           float3 boxMax, bool selfCollision);
void launchPopulateGrid(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* object, float3 boxMin, float3 boxMax,
                        bool selfCollision);
void launchFindAllPairs(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* X, CollObjData* Y, bool first,
                        int2* pairs, unsigned int capacity);
void launchFindAllPairsSelfCollisions(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* object, int2* pairs,
                                      unsigned int capacity);
void launchCheckPairCollisions(dim3 blocks, dim3 threads, const GridData& grid, int numPairs, int2* pairs, CollObjData* A,
                               CollObjData* B, NarrowPhaseChoice narrow);
void launchCheckPairSelfCollisions(dim3 blocks, dim3 threads, const GridData& grid, int numPairs, int2* pairs,
                                   CollObjData* object, NarrowPhaseChoice narrow);
void launchCheckCollisionNoPairs(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* X, CollObjData* Y,
                                 NarrowPhaseChoice narrow);

}  // namespace vorx::cuda
