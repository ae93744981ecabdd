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

/// Runs the test on tetrahedron a of A and b of B (a first); on contact
/// counts the pair and marks both results.
__device__ __forceinline__ void testAndMark(OverlapTestFn test, const CollObjData& A, int a, int2* resultsA,
                                            const CollObjData& B, int b, int2* resultsB, int frame) {
  float3 va[4];
  float3 vb[4];
  gatherTetrahedron(A.d_positions, A.d_indices[a], va);
  gatherTetrahedron(B.d_positions, B.d_indices[b], vb);
  if (!callOverlapTest(test, va, vb)) return;
  atomicAdd(&collisionCountVORX, 1u);
  markOnce(resultsA, a, b, frame);
  markOnce(resultsB, b, a, frame);
}

/// 10 bits of a coordinate's place in [lo, lo + 1023 / scale].
__device__ __forceinline__ int mortonAxis(float v, float lo, float scale) {
  const int q = truncateToInt((v - lo) * scale);
  return q < 0 ? 0 : (q > 1023 ? 1023 : q);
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

__global__ void kSpatialCodes(CollObjData* pObject, unsigned int* codes, int* order) {
  const CollObjData& object = *pObject;
  const unsigned int t = threadIndex();
  if (t >= object.numIndices) return;
  const LoadedTetrahedron tet = loadTetrahedron(object, t);
  const float3 lo = object.d_gridMinBox[0];
  const float3 hi = object.d_gridMaxBox[0];
  const float span = maxf(hi.x - lo.x, maxf(hi.y - lo.y, hi.z - lo.z));
  const float scale = span > 0.0f ? 1023.0f / span : 0.0f;
  const float3 c = make_float3(0.5f * (tet.box.lo.x + tet.box.hi.x), 0.5f * (tet.box.lo.y + tet.box.hi.y),
                               0.5f * (tet.box.lo.z + tet.box.hi.z));
  codes[t] = static_cast<unsigned int>(separateByTwo(mortonAxis(c.x, lo.x, scale))) |
             (static_cast<unsigned int>(separateByTwo(mortonAxis(c.y, lo.y, scale))) << 1) |
             (static_cast<unsigned int>(separateByTwo(mortonAxis(c.z, lo.z, scale))) << 2);
  order[t] = static_cast<int>(t);
}

__global__ void kPopulateGrid(GridData* pGrid, CollObjData* pObject, float3 boxMin, float3 boxMax,
                              bool selfCollision) {
  const GridData grid = *pGrid;
  const CollObjData& object = *pObject;
  const unsigned int rank = threadIndex();
  if (rank >= object.numIndices) return;
  const int objectId = object.objectId;
  const LoadedTetrahedron tet = loadTetrahedron(object, static_cast<unsigned int>(grid.d_order[objectId][rank]));
  grid.d_boxes[objectId][rank] = StoredBox{tet.box.lo, tet.box.hi};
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
  const int2 entry = make_int2(static_cast<int>(rank), objectId);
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
  const unsigned int rank = threadIndex();
  if (rank >= X.numIndices) return;
  const LoadedTetrahedron tet = loadTetrahedron(X, static_cast<unsigned int>(grid.d_order[X.objectId][rank]));
  const bool self = pX == pY;
  // Nothing of Y lies outside Y's box.
  if (!self && boxesApart(tet.box, TetrahedronBox{Y.d_gridMinBox[0], Y.d_gridMaxBox[0]})) return;
  const int own = static_cast<int>(rank);
  const WalkRole role{self ? own : -1, !self && !first, grid.halfCell[X.objectId]};
  forEachCandidate(grid, Y, tet, role, [&](int u) {
    const unsigned int i = atomicAdd(&col_counter, 1u);
    if (i < capacity) pairs[i] = first ? make_int2(own, u) : make_int2(u, own);
  });
}

__global__ void checkPairCollisions(GridData* pGrid, int numPairs, int2* pairs, CollObjData* pA, CollObjData* pB,
                                    OverlapTestFn test) {
  const int i = static_cast<int>(threadIndex());
  if (i >= numPairs) return;
  const GridData& grid = *pGrid;
  const CollObjData& A = *pA;
  const CollObjData& B = *pB;
  const int a = grid.d_order[A.objectId][pairs[i].x];
  const int b = grid.d_order[B.objectId][pairs[i].y];
  testAndMark(test, A, a, A.d_indicesCollision, B, b, B.d_indicesCollision, grid.frame);
}

__global__ void checkPairSelfCollisions(GridData* pGrid, int numPairs, int2* pairs, CollObjData* pObject,
                                        OverlapTestFn test) {
  const int i = static_cast<int>(threadIndex());
  if (i >= numPairs) return;
  const GridData& grid = *pGrid;
  const CollObjData& object = *pObject;
  const int* order = grid.d_order[object.objectId];
  // The lower index goes first, as in the brute force: a test need not be
  // symmetric on pairs that only touch.
  const int x = order[pairs[i].x];
  const int y = order[pairs[i].y];
  int2* results = object.d_indicesSelfCollision;
  testAndMark(test, object, x < y ? x : y, results, object, x < y ? y : x, results, grid.frame);
}

__global__ void kCheckCollisionNoPairs(GridData* pGrid, CollObjData* pX, CollObjData* pY, OverlapTestFn test) {
  const GridData grid = *pGrid;
  const CollObjData& X = *pX;
  const CollObjData& Y = *pY;
  const unsigned int rank = threadIndex();
  if (rank >= X.numIndices) return;
  const int own = grid.d_order[X.objectId][rank];
  const LoadedTetrahedron tet = loadTetrahedron(X, static_cast<unsigned int>(own));
  const bool self = pX == pY;
  if (!self && boxesApart(tet.box, TetrahedronBox{Y.d_gridMinBox[0], Y.d_gridMaxBox[0]})) return;
  // A is walked through B's grid first (the driver's order), then B through A's.
  const WalkRole role{self ? static_cast<int>(rank) : -1, !self && X.objectId == 1, grid.halfCell[X.objectId]};
  const int* orderY = grid.d_order[Y.objectId];
  forEachCandidate(grid, Y, tet, role, [&](int candidate) {
    const int u = orderY[candidate];
    if (bothMarked(X.d_indicesCollision, own, Y.d_indicesCollision, u, grid.frame)) return;
    float3 other[4];
    gatherTetrahedron(Y.d_positions, Y.d_indices[u], other);
    // Within one object the lower index goes first, as in the brute force.
    const bool ownFirst = !self || own < u;
    if (!(ownFirst ? callOverlapTest(test, tet.v, other) : callOverlapTest(test, other, tet.v))) return;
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

void launchSpatialCodes(dim3 blocks, dim3 threads, CollObjData* object, unsigned int* codes, int* order) {
  device::launch<kSpatialCodes>(blocks, threads, object, codes, order);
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
