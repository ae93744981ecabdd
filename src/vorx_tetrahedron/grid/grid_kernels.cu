#include "vorx_tetrahedron/grid/grid_kernels.cuh"

#include "vorx_tetrahedron/common/device_counters.cuh"
#include "vorx_tetrahedron/common/overlap_call.cuh"
#include "vorx_tetrahedron/grid/grid_insert.cuh"
#include "vorx_tetrahedron/grid/grid_query.cuh"

namespace vorx::cuda {

namespace {

__device__ __forceinline__ unsigned int threadIndex() { return blockIdx.x * blockDim.x + threadIdx.x; }

/// Marks tetrahedron t of an object's results as colliding with `partner`
/// this frame, unless it already carries this frame's mark.
__device__ __forceinline__ void markOnce(int2* results, int t, int partner, int frame) {
  if (results[t].y != frame) results[t] = make_int2(partner, frame);
}

__device__ __forceinline__ bool bothMarked(const int2* resultsX, int t, const int2* resultsY, int u, int frame) {
  return resultsX[t].y == frame && resultsY[u].y == frame;
}

}  // namespace

__global__ void kInitializeHierarchialGridsGlobal(GridData* pGrid) {
  const GridData& grid = *pGrid;
  const unsigned int b = threadIndex();
  if (b >= static_cast<unsigned int>(grid.gridSize)) return;
  Bucket(grid, static_cast<int>(b)).initialize();
}

__global__ void kInitializeBuckets(int2* table, int gridSize, int bucketSize) {
  const unsigned int b = threadIndex();
  if (b >= static_cast<unsigned int>(gridSize)) return;
  Bucket(table, bucketSize, static_cast<int>(b)).initialize();
}

__global__ void kPopulateGrid(GridData* pGrid, CollObjData* pObject, float3 boxMin, float3 boxMax,
                              bool selfCollision) {
  const GridData grid = *pGrid;
  const CollObjData& object = *pObject;
  const unsigned int t = threadIndex();
  if (t >= object.numIndices) return;
  const LoadedTetrahedron tet = loadTetrahedron(object, t);
  const int objectId = object.objectId;
  grid.d_boxes[objectId][t] = StoredBox{tet.box.lo, tet.box.hi};
  if (!selfCollision && boxesApart(tet.box, TetrahedronBox{boxMin, boxMax})) return;
  const float extent = extentOf(tet.box);
  if (!isFinite(extent)) {
    atomicAdd(&grid.d_status->skippedTetrahedra, 1u);
    return;
  }
  const float halfCell = grid.halfCell[objectId];
  const int level = levelOf(extent, halfCell, grid.numLevels);
  const LevelFrame frame = levelFrame(halfCell, level, object.d_gridMinBox[0]);
  const CellRange cells = cellRangeOf(tet.box, frame.edge);
  if (cellCount(cells) > kMaxCellsPerTetrahedron) {
    atomicAdd(&grid.d_status->skippedTetrahedra, 1u);
    return;
  }
  const int2 entry = make_int2(static_cast<int>(t), objectId);
  forEachCell(cells, [&](int3 cell) {
    const CellKey key = makeCellKey(cellOffset(cell, frame.origin), level, objectId);
    if (!insertIntoCell(grid, ProbeSequence(grid, cell, frame.origin, level), key, entry)) {
      atomicAdd(&grid.d_status->lostInsertions, 1u);
    }
  });
}

__global__ void kFindAllPairsGPUHierarchialGlobal(GridData* pGrid, CollObjData* pX, CollObjData* pY, bool first,
                                                 int2* pairs, unsigned int capacity) {
  const GridData grid = *pGrid;
  const CollObjData& X = *pX;
  const CollObjData& Y = *pY;
  const unsigned int t = threadIndex();
  if (t >= X.numIndices) return;
  const LoadedTetrahedron tet = loadTetrahedron(X, t);
  const bool self = pX == pY;
  // Nothing of Y lies outside Y's box.
  if (!self && boxesApart(tet.box, TetrahedronBox{Y.d_gridMinBox[0], Y.d_gridMaxBox[0]})) return;
  forEachCandidate(grid, Y, tet, self ? static_cast<int>(t) : -1, [&](int u) {
    const unsigned int i = atomicAdd(&col_counter, 1u);
    if (i < capacity) pairs[i] = first ? make_int2(static_cast<int>(t), u) : make_int2(u, static_cast<int>(t));
  });
}

__global__ void checkPairCollisions(GridData* pGrid, int numPairs, int2* pairs, CollObjData* pA, CollObjData* pB,
                                    OverlapTestFn test) {
  const int i = static_cast<int>(threadIndex());
  if (i >= numPairs) return;
  const CollObjData& A = *pA;
  const CollObjData& B = *pB;
  const int frame = pGrid->frame;
  const int2 pair = pairs[i];
  float3 a[4];
  float3 b[4];
  gatherTetrahedron(A.d_positions, A.d_indices[pair.x], a);
  gatherTetrahedron(B.d_positions, B.d_indices[pair.y], b);
  if (!callOverlapTest(test, a, b)) return;
  atomicAdd(&collisionCountVORX, 1u);
  markOnce(A.d_indicesCollision, pair.x, pair.y, frame);
  markOnce(B.d_indicesCollision, pair.y, pair.x, frame);
}

__global__ void checkPairSelfCollisions(GridData* pGrid, int numPairs, int2* pairs, CollObjData* pObject,
                                        OverlapTestFn test) {
  const int i = static_cast<int>(threadIndex());
  if (i >= numPairs) return;
  const CollObjData& object = *pObject;
  const int frame = pGrid->frame;
  const int2 pair = pairs[i];
  float3 a[4];
  float3 b[4];
  gatherTetrahedron(object.d_positions, object.d_indices[pair.x], a);
  gatherTetrahedron(object.d_positions, object.d_indices[pair.y], b);
  if (!callOverlapTest(test, a, b)) return;
  atomicAdd(&collisionCountVORX, 1u);
  markOnce(object.d_indicesSelfCollision, pair.x, pair.y, frame);
  markOnce(object.d_indicesSelfCollision, pair.y, pair.x, frame);
}

__global__ void kCheckCollisionNoPairs(GridData* pGrid, CollObjData* pX, CollObjData* pY, OverlapTestFn test) {
  const GridData grid = *pGrid;
  const CollObjData& X = *pX;
  const CollObjData& Y = *pY;
  const unsigned int t = threadIndex();
  if (t >= X.numIndices) return;
  const LoadedTetrahedron tet = loadTetrahedron(X, t);
  const bool self = pX == pY;
  if (!self && boxesApart(tet.box, TetrahedronBox{Y.d_gridMinBox[0], Y.d_gridMaxBox[0]})) return;
  const int own = static_cast<int>(t);
  forEachCandidate(grid, Y, tet, self ? own : -1, [&](int u) {
    if (bothMarked(X.d_indicesCollision, own, Y.d_indicesCollision, u, grid.frame)) return;
    float3 other[4];
    gatherTetrahedron(Y.d_positions, Y.d_indices[u], other);
    if (!callOverlapTest(test, tet.v, other)) return;
    markOnce(X.d_indicesCollision, own, u, grid.frame);
    markOnce(Y.d_indicesCollision, u, own, grid.frame);
  });
}

void launchInitializeHierarchialGrids(dim3 blocks, dim3 threads, GridData* grid) {
  device::launch<kInitializeHierarchialGridsGlobal>(blocks, threads, grid);
}

void launchInitializeBuckets(dim3 blocks, dim3 threads, int2* table, int gridSize, int bucketSize) {
  device::launch<kInitializeBuckets>(blocks, threads, table, gridSize, bucketSize);
}

void launchPopulateGrid(dim3 blocks, dim3 threads, GridData* grid, CollObjData* object, float3 boxMin, float3 boxMax,
                        bool selfCollision) {
  device::launch<kPopulateGrid>(blocks, threads, grid, object, boxMin, boxMax, selfCollision);
}

void launchFindAllPairs(dim3 blocks, dim3 threads, GridData* grid, CollObjData* X, CollObjData* Y, bool first,
                        int2* pairs, unsigned int capacity) {
  device::launch<kFindAllPairsGPUHierarchialGlobal>(blocks, threads, grid, X, Y, first, pairs, capacity);
}

void launchCheckPairCollisions(dim3 blocks, dim3 threads, GridData* grid, int numPairs, int2* pairs, CollObjData* A,
                               CollObjData* B, OverlapTestFn test) {
  device::launch<checkPairCollisions>(blocks, threads, grid, numPairs, pairs, A, B, test);
}

void launchCheckPairSelfCollisions(dim3 blocks, dim3 threads, GridData* grid, int numPairs, int2* pairs,
                                   CollObjData* object, OverlapTestFn test) {
  device::launch<checkPairSelfCollisions>(blocks, threads, grid, numPairs, pairs, object, test);
}

void launchCheckCollisionNoPairs(dim3 blocks, dim3 threads, GridData* grid, CollObjData* X, CollObjData* Y,
                                 OverlapTestFn test) {
  device::launch<kCheckCollisionNoPairs>(blocks, threads, grid, X, Y, test);
}

}  // namespace vorx::cuda
