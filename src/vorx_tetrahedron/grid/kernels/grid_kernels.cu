#include "vorx_tetrahedron/grid/kernels/grid_kernels.cuh"

#include "vorx_tetrahedron/common/overlap_call.cuh"
#include "vorx_tetrahedron/grid/device/grid_insert.cuh"
#include "vorx_tetrahedron/grid/device/occupancy.cuh"
#include "vorx_tetrahedron/grid/device/pair_batch.cuh"
#include "vorx_tetrahedron/grid/device/grid_query.cuh"
#include "vorx_tetrahedron/narrow_phase/bary_core.cuh"

namespace vorx::cuda {

namespace {

__device__ __forceinline__ unsigned int threadIndex() { return blockIdx.x * blockDim.x + threadIdx.x; }

/// Marks tetrahedron t of an object's results as colliding with `partner`
/// this frame, unless it already carries this frame's mark.
/// Other threads may mark the same tetrahedron at the same time; any of
/// their partners will do, but the mark moves as one word.
__device__ __forceinline__ void markOnce(int2* results, int t, int partner, int frame) {
  if (device::loadRelaxed(&results[t]).y != frame) device::storeRelaxed(&results[t], make_int2(partner, frame));
}

__device__ __forceinline__ bool bothMarked(const int2* resultsX, int t, const int2* resultsY, int u, int frame) {
  return device::loadRelaxed(&resultsX[t]).y == frame && device::loadRelaxed(&resultsY[u]).y == frame;
}

__device__ __forceinline__ TetVertices unpack(const PackedTetrahedron& packed) {
  TetVertices vertices;
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) vertices.v[k] = xyz(packed.v[k]);
  return vertices;
}

/// Stores a tetrahedron's vertices in canonical order: every test orders them
/// so first, and the inlined SAT then starts from them as they are.
__device__ __forceinline__ void storeCanonical(const LoadedTetrahedron& tet, PackedTetrahedron& packed) {
  const TetVertices ordered = narrow_phase::canonicalOrder(tet.vertices);
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) packed.v[k] = make_float4(ordered.v[k].x, ordered.v[k].y, ordered.v[k].z, 0.0f);
}

/// The box of the tetrahedron of rank `rank` as the population stored it this frame.
__device__ __forceinline__ TetrahedronBox storedBox(const GridData& grid, int objectId, unsigned int rank) {
  const StoredBox box = grid.d_boxes[objectId][rank];
  return TetrahedronBox{box.lo, box.hi};
}

/// A pair of the pair list: the tetrahedra of ranks ra of A and rb of B
/// (A's first, as the test takes them), and their indices a and b in the
/// results they are marked in.
struct ListedPair {
  int objectA, ra, a;
  int2* resultsA;
  int objectB, rb, b;
  int2* resultsB;
};

__device__ __forceinline__ void markPair(const GridData& grid, const ListedPair& p) {
  markOnce(p.resultsA, p.a, p.b, grid.frame);
  markOnce(p.resultsB, p.b, p.a, grid.frame);
}

/// Tests the pairs of one block, pairAt(i) for pair i, marks the colliding
/// ones, and adds the block's collisions to `collisions` with one global
/// atomic: a global atomic per colliding pair would have every core queue
/// on one counter. Where the test runs in batches (the host, whose worker
/// runs a block's threads one after another), every kSatBatch-th thread
/// tests its own pair and those of the threads after it at once.
template <typename Test, typename PairAt>
__device__ __forceinline__ void testPairsOfBlock(const GridData& grid, const Test& test, int numPairs,
                                                 unsigned int* collisions, PairAt&& pairAt) {
  VORX_BLOCK_SHARED unsigned int blockCollisions;
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t == 0) blockCollisions = 0;
  });
  const long long blockFirst = static_cast<long long>(blockIdx.x) * blockDim.x;
  if constexpr (kTestsInBatches<Test>) {
    constexpr int kBatch = narrow_phase::kSatBatch;
    device::forEachThreadOfBlock([&](unsigned int t) {
      const long long first = blockFirst + t;
      if (t % kBatch != 0 || first >= numPairs) return;
      long long last = first + kBatch;
      if (last > blockFirst + blockDim.x) last = blockFirst + blockDim.x;
      if (last > numPairs) last = numPairs;
      const int count = static_cast<int>(last - first);
      ListedPair pairs[kBatch];
      TetVertices vertices[2][kBatch];
      const TetVertices* a[kBatch];
      const TetVertices* b[kBatch];
      for (int k = 0; k < count; ++k) {
        pairs[k] = pairAt(static_cast<int>(first + k));
        vertices[0][k] = unpack(grid.d_packed[pairs[k].objectA][pairs[k].ra]);
        vertices[1][k] = unpack(grid.d_packed[pairs[k].objectB][pairs[k].rb]);
        a[k] = &vertices[0][k];
        b[k] = &vertices[1][k];
      }
      bool hit[kBatch];
      testBatch(test, a, b, count, hit);
      unsigned int found = 0;
      for (int k = 0; k < count; ++k) {
        if (!hit[k]) continue;
        markPair(grid, pairs[k]);
        ++found;
      }
      if (found != 0) atomicAdd(&blockCollisions, found);
    });
  } else {
    device::forEachThreadOfBlock([&](unsigned int t) {
      const long long i = blockFirst + t;
      if (i >= numPairs) return;
      const ListedPair p = pairAt(static_cast<int>(i));
      if (!test(unpack(grid.d_packed[p.objectA][p.ra]), unpack(grid.d_packed[p.objectB][p.rb]))) return;
      markPair(grid, p);
      atomicAdd(&blockCollisions, 1u);
    });
  }
  device::forEachThreadOfBlock([&](unsigned int t) {
    if (t == 0 && blockCollisions != 0) atomicAdd(collisions, blockCollisions);
  });
}

/// 10 bits of a coordinate's place in [lo, lo + 1023 / scale].
__device__ __forceinline__ int mortonAxis(float v, float lo, float scale) {
  const int q = truncateToInt((v - lo) * scale);
  return q < 0 ? 0 : (q > 1023 ? 1023 : q);
}

}  // namespace

__global__ void kInitializeHierarchialGridsGlobal(GridData grid) {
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

__global__ void kRankTetrahedra(CollObjData* pObject, const int* order, uint4* rankedTets) {
  const CollObjData& object = *pObject;
  const unsigned int rank = threadIndex();
  if (rank >= object.numIndices) return;
  rankedTets[rank] = object.d_indices[order[rank]];
}

__global__ void __launch_bounds__(PopulationPolicy::kMaxBlockThreads)
    kStoreTetrahedra(GridData grid, CollObjData* pObject, float3 boxMin, float3 boxMax, bool selfCollision) {
  const CollObjData& object = *pObject;
  const unsigned int rank = threadIndex();
  if (rank >= object.numIndices) return;
  const int objectId = object.objectId;
  const LoadedTetrahedron tet = loadTetrahedron(object, grid.d_rankedTets[objectId][rank]);
  grid.d_boxes[objectId][rank] = StoredBox{tet.box.lo, tet.box.hi};
  // Outside both objects' boxes a tetrahedron is never inserted, walked or
  // tested against the other object; its box alone tells the kernels so.
  if (!selfCollision && boxesApart(tet.box, TetrahedronBox{boxMin, boxMax})) return;
  markOccupied(grid.d_occupancy[objectId], occupancyFrame(object), tet.box);
}

/// True when a tetrahedron of X (box `box`) can overlap a tetrahedron of the
/// other object Y: it meets a cell Y's tetrahedra cover this frame.
__device__ __forceinline__ bool mayMeetOther(const GridData& grid, const CollObjData& Y, const TetrahedronBox& box) {
  return touchesOccupied(grid.d_occupancy[Y.objectId], occupancyFrame(Y), box);
}

template <typename Scheme>
__global__ void __launch_bounds__(PopulationPolicy::kMaxBlockThreads)
    kPopulateGrid(GridData grid, CollObjData* pObject, float3 boxMin, float3 boxMax, bool selfCollision) {
  const CollObjData& object = *pObject;
  const unsigned int rank = threadIndex();
  if (rank >= object.numIndices) return;
  const int objectId = object.objectId;
  const StoredBox stored = grid.d_boxes[objectId][rank];
  const TetrahedronBox box{stored.lo, stored.hi};
  // Outside the overlap box a tetrahedron's box is apart from every box of
  // the other object, as the other object's map would also tell.
  const bool near = !boxesApart(box, TetrahedronBox{boxMin, boxMax}) &&
                    mayMeetOther(grid, *grid.d_objects[1 - objectId], box);
  grid.d_mayMeetOther[objectId][rank] = near ? 1 : 0;
  if (!selfCollision && !near) return;
  // Only the tetrahedra that get here are ever tested: the others have no
  // partner in the other object, and walks start only from those marked
  // above. Most of a mesh is far from the other mesh, so its vertices are
  // packed here, where the occupancy maps of both objects are complete, and
  // not with the boxes.
  storeCanonical(loadTetrahedron(object, grid.d_rankedTets[objectId][rank]), grid.d_packed[objectId][rank]);
  const float extent = extentOf(box);
  if (!isFinite(extent)) {
    atomicAdd(&grid.d_status->skippedTetrahedra, 1u);
    return;
  }
  const float halfCell = grid.halfCell[objectId];
  const int level = gridLevelOf(extent, halfCell);
  // The driver sets the top level from this frame's largest extent, which
  // the box pass measures as extentOf does; a tetrahedron above it would be
  // stored where no walk looks.
  if (level > grid.topLevel[objectId]) {
    atomicAdd(&grid.d_status->skippedTetrahedra, 1u);
    return;
  }
  const LevelFrame frame = levelFrame(halfCell, level, object.d_gridMinBox[0]);
  const CellRange cells = cellRangeOf(box, frame);
  if (cellCount(cells) > kMaxCellsPerTetrahedron) {
    atomicAdd(&grid.d_status->skippedTetrahedra, 1u);
    return;
  }
  const int2 entry = make_int2(static_cast<int>(rank), objectId);
  forEachCell(cells, [&](int3 cell) {
    const CellKey key = makeCellKey(cellOffset(cell, frame.origin), level, objectId);
    if (atomicInsertIntoGridV2(grid, ProbeSequence<Scheme>(grid, cell, frame.origin, level), key, entry) < 0) {
      atomicAdd(&grid.d_status->lostInsertions, 1u);
    }
  });
}

template <typename Scheme>
__global__ void __launch_bounds__(PairSearchPolicy::kMaxBlockThreads)
    kFindAllPairsGPUHierarchialGlobal(GridData grid, CollObjData* pX, CollObjData* pY, bool first, int2* pairs,
                                      unsigned int capacity) {
  const CollObjData& X = *pX;
  const CollObjData& Y = *pY;
  const unsigned int rank = threadIndex();
  if (rank >= X.numIndices) return;
  const bool self = pX == pY;
  if (!self && !grid.d_mayMeetOther[X.objectId][rank]) return;
  const TetrahedronBox box = storedBox(grid, X.objectId, rank);
  const int own = static_cast<int>(rank);
  const WalkRole role{self ? own : -1, !self && !first, grid.halfCell[X.objectId]};
  PairBatch batch(&grid.d_status->candidatePairs);
  unsigned int meetings = 0;
  forEachCandidate<Scheme>(
      grid, Y, box, role, [&](int u) { batch.add(first ? make_int2(own, u) : make_int2(u, own), pairs, capacity); },
      [&] { ++meetings; });
  batch.flush(pairs, capacity);
  if (meetings != 0) atomicAdd(&grid.d_status->cellMeetings, meetings);
}

template <typename Scheme>
__global__ void __launch_bounds__(PairSearchPolicy::kMaxBlockThreads)
    kFindAllPairsSelfCollisions(GridData grid, CollObjData* pObject, bool, int2* pairs, unsigned int capacity) {
  const CollObjData& object = *pObject;
  const unsigned int rank = threadIndex();
  if (rank >= object.numIndices) return;
  const int id = object.objectId;
  const int* order = grid.d_order[id];
  const uint4 own = object.d_indices[order[rank]];
  const TetrahedronBox box = storedBox(grid, id, rank);
  const WalkRole role{static_cast<int>(rank), false, grid.halfCell[id]};
  PairBatch batch(&grid.d_status->candidatePairs);
  forEachCandidate<Scheme>(grid, object, box, role, [&](int u) {
    if (narrow_phase::isNeighborTetrahedron(own, object.d_indices[order[u]])) return;
    batch.add(make_int2(static_cast<int>(rank), u), pairs, capacity);
  });
  batch.flush(pairs, capacity);
}

template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads)
    checkPairCollisions(GridData grid, int numPairs, int2* pairs, CollObjData* pA, CollObjData* pB, Test test) {
  const CollObjData& A = *pA;
  const CollObjData& B = *pB;
  testPairsOfBlock(grid, test, numPairs, &grid.d_status->collisions, [&](int i) {
    const int2 pair = pairs[i];
    return ListedPair{A.objectId, pair.x, grid.d_order[A.objectId][pair.x], A.d_indicesCollision,
                      B.objectId, pair.y, grid.d_order[B.objectId][pair.y], B.d_indicesCollision};
  });
}

template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads)
    checkPairSelfCollisions(GridData grid, int numPairs, int2* pairs, CollObjData* pObject, Test test) {
  const CollObjData& object = *pObject;
  const int id = object.objectId;
  const int* order = grid.d_order[id];
  int2* results = object.d_indicesSelfCollision;
  testPairsOfBlock(grid, test, numPairs, &grid.d_status->collisions, [&](int i) {
    // The lower index goes first, as in the brute force: a test need not be
    // symmetric on pairs that only touch.
    int2 pair = pairs[i];
    if (order[pair.x] > order[pair.y]) pair = make_int2(pair.y, pair.x);
    return ListedPair{id, pair.x, order[pair.x], results, id, pair.y, order[pair.y], results};
  });
}

template <typename Scheme, typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads)
    kCheckCollisionNoPairs(GridData grid, CollObjData* pX, CollObjData* pY, Test test) {
  const CollObjData& X = *pX;
  const CollObjData& Y = *pY;
  const unsigned int rank = threadIndex();
  if (rank >= X.numIndices) return;
  const bool self = pX == pY;
  if (!self && !grid.d_mayMeetOther[X.objectId][rank]) return;
  const int own = grid.d_order[X.objectId][rank];
  const TetrahedronBox box = storedBox(grid, X.objectId, rank);
  // A is walked through B's grid first (the driver's order), then B through A's.
  const WalkRole role{self ? static_cast<int>(rank) : -1, !self && X.objectId == 1, grid.halfCell[X.objectId]};
  const int* orderY = grid.d_order[Y.objectId];
  // The tests need not be symmetric on pairs that nearly touch, so every
  // pair is tested in the brute force's order: A's tetrahedron first (also
  // in the walk of B through A's grid), and within one object the lower
  // index first.
  const auto ownFirst = [&](int u) { return self ? own < u : X.objectId == 0; };
  if constexpr (kTestsInBatches<Test>) {
    // The candidates a batch at a time. A mark lands when its batch is
    // tested, so a pair of the same batch may be tested although an earlier
    // one marked both of its tetrahedra: the skip is a saving, not a rule.
    constexpr int kBatch = narrow_phase::kSatBatch;
    const TetVertices vertices = unpack(grid.d_packed[X.objectId][rank]);
    TetVertices others[kBatch];
    const TetVertices* a[kBatch];
    const TetVertices* b[kBatch];
    int partners[kBatch];
    int count = 0;
    const auto testAndMarkBatch = [&] {
      bool hit[kBatch];
      testBatch(test, a, b, count, hit);
      for (int k = 0; k < count; ++k) {
        if (!hit[k]) continue;
        markOnce(X.d_indicesCollision, own, partners[k], grid.frame);
        markOnce(Y.d_indicesCollision, partners[k], own, grid.frame);
      }
      count = 0;
    };
    forEachCandidate<Scheme>(grid, Y, box, role, [&](int candidate) {
      const int u = orderY[candidate];
      if (bothMarked(X.d_indicesCollision, own, Y.d_indicesCollision, u, grid.frame)) return;
      others[count] = unpack(grid.d_packed[Y.objectId][candidate]);
      partners[count] = u;
      a[count] = ownFirst(u) ? &vertices : &others[count];
      b[count] = ownFirst(u) ? &others[count] : &vertices;
      if (++count == kBatch) testAndMarkBatch();
    });
    if (count != 0) testAndMarkBatch();
    return;
  }
  forEachCandidate<Scheme>(grid, Y, box, role, [&](int candidate) {
    const int u = orderY[candidate];
    if (bothMarked(X.d_indicesCollision, own, Y.d_indicesCollision, u, grid.frame)) return;
    // The thread's own vertices are read again for every candidate rather
    // than held through the walk: registers live across the walk are what
    // bound this kernel's occupancy on a GPU, and the reads hit the cache.
    const TetVertices vertices = unpack(grid.d_packed[X.objectId][rank]);
    const TetVertices other = unpack(grid.d_packed[Y.objectId][candidate]);
    if (!(ownFirst(u) ? test(vertices, other) : test(other, vertices))) return;
    markOnce(X.d_indicesCollision, own, u, grid.frame);
    markOnce(Y.d_indicesCollision, u, own, grid.frame);
  });
}

void launchInitializeHierarchialGrids(dim3 blocks, dim3 threads, const GridData& grid) {
  device::launch<kInitializeHierarchialGridsGlobal>(blocks, threads, grid);
}

void launchInitializeBuckets(dim3 blocks, dim3 threads, int2* table, int gridSize, int bucketSize) {
  device::launch<kInitializeBuckets>(blocks, threads, table, gridSize, bucketSize);
}

void launchSpatialCodes(dim3 blocks, dim3 threads, CollObjData* object, unsigned int* codes, int* order) {
  device::launch<kSpatialCodes>(blocks, threads, object, codes, order);
}

void launchRankTetrahedra(dim3 blocks, dim3 threads, CollObjData* object, const int* order, uint4* rankedTets) {
  device::launch<kRankTetrahedra>(blocks, threads, object, order, rankedTets);
}

void launchStoreTetrahedra(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* object, float3 boxMin,
                           float3 boxMax, bool selfCollision) {
  device::launch<kStoreTetrahedra>(blocks, threads, grid, object, boxMin, boxMax, selfCollision);
}

void launchPopulateGrid(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* object, float3 boxMin,
                        float3 boxMax, bool selfCollision) {
  withProbeScheme(grid.hashMode, [&](auto scheme) {
    device::launch<kPopulateGrid<decltype(scheme)>>(blocks, threads, grid, object, boxMin, boxMax, selfCollision);
  });
}

void launchFindAllPairs(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* X, CollObjData* Y, bool first,
                        int2* pairs, unsigned int capacity) {
  withProbeScheme(grid.hashMode, [&](auto scheme) {
    device::launch<kFindAllPairsGPUHierarchialGlobal<decltype(scheme)>>(blocks, threads, grid, X, Y, first, pairs,
                                                                        capacity);
  });
}

void launchFindAllPairsSelfCollisions(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* object,
                                      int2* pairs, unsigned int capacity) {
  withProbeScheme(grid.hashMode, [&](auto scheme) {
    device::launch<kFindAllPairsSelfCollisions<decltype(scheme)>>(blocks, threads, grid, object, true, pairs,
                                                                  capacity);
  });
}

void launchCheckPairCollisions(dim3 blocks, dim3 threads, const GridData& grid, int numPairs, int2* pairs,
                               CollObjData* A, CollObjData* B, NarrowPhaseChoice narrow) {
  withOverlapCall<InlinedCanonicalSat>(narrow, [&](auto test) {
    device::launchCooperative<checkPairCollisions<decltype(test)>>(blocks, threads, grid, numPairs, pairs, A, B,
                                                                   test);
  });
}

void launchCheckPairSelfCollisions(dim3 blocks, dim3 threads, const GridData& grid, int numPairs, int2* pairs,
                                   CollObjData* object, NarrowPhaseChoice narrow) {
  withOverlapCall<InlinedCanonicalSat>(narrow, [&](auto test) {
    device::launchCooperative<checkPairSelfCollisions<decltype(test)>>(blocks, threads, grid, numPairs, pairs,
                                                                       object, test);
  });
}

void launchCheckCollisionNoPairs(dim3 blocks, dim3 threads, const GridData& grid, CollObjData* X, CollObjData* Y,
                                 NarrowPhaseChoice narrow) {
  withProbeScheme(grid.hashMode, [&](auto scheme) {
    withOverlapCall<InlinedCanonicalSat>(narrow, [&](auto test) {
      device::launch<kCheckCollisionNoPairs<decltype(scheme), decltype(test)>>(blocks, threads, grid, X, Y, test);
    });
  });
}

}  // namespace vorx::cuda
