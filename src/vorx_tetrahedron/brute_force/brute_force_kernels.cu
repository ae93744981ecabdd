#include "vorx_tetrahedron/brute_force/brute_force_kernels.cuh"

#include "vorx_tetrahedron/common/overlap_call.cuh"
#include "vorx_tetrahedron/common/thread_index.cuh"
#include "vorx_tetrahedron/objects/tetrahedron_access.cuh"

namespace vorx::cuda {

namespace {

constexpr CollisionData::BarycentricData kNoBarycentric{-1, {0.0f, 0.0f, 0.0f, 0.0f}};

// Any partner may be the one recorded, but many threads may record one in
// the same slot at once.
__device__ __forceinline__ void recordPair(const CollObjData& A, const CollObjData& B, unsigned int i,
                                           unsigned int j, unsigned int* pairs) {
  atomicAdd(pairs, 1u);
  device::storeRelaxed(&A.d_indicesCollision[i].x, static_cast<int>(j));
  device::storeRelaxed(&B.d_indicesCollision[j].x, static_cast<int>(i));
}

__device__ __forceinline__ void recordSelfPair(const CollObjData& object, unsigned int i, unsigned int j,
                                               unsigned int* selfPairs) {
  device::storeRelaxed(&object.d_indicesSelfCollision[i].x, static_cast<int>(j));
  atomicAdd(selfPairs, 1u);
}

}  // namespace

template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckCollision(CollObjData* pA, CollObjData* pB, Test test, unsigned int* pairs) {
  const CollObjData& A = *pA;
  const CollObjData& B = *pB;
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= A.numIndices) return;
  A.d_indicesBarycentric[i] = kNoBarycentric;
  const LoadedTetrahedron own = loadTetrahedron(A, i);
  for (unsigned int j = 0; j < B.numIndices; ++j) {
    const LoadedTetrahedron other = loadTetrahedron(B, j);
    if (boxesApart(own, other)) continue;
    if (test(own.vertices, other.vertices)) recordPair(A, B, i, j, pairs);
  }
}

template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckSelfCollision(CollObjData* pObject, Test test, unsigned int* selfPairs) {
  const CollObjData& object = *pObject;
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= object.numIndices) return;
  object.d_indicesBarycentric[i] = kNoBarycentric;
  const LoadedTetrahedron own = loadTetrahedron(object, i);
  for (unsigned int j = i + 1; j < object.numIndices; ++j) {
    const LoadedTetrahedron other = loadTetrahedron(object, j);
    if (boxesApart(own, other)) continue;
    if (test(own.vertices, other.vertices)) recordSelfPair(object, i, j, selfPairs);
  }
}

// Every thread of row i would reset A's barycentric record i to the same
// value; the thread of column 0 does it for the row.
template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckCollisionNoLoop(std::uint64_t pairCount, CollObjData* pA, CollObjData* pB, Test test,
                                      unsigned int* pairs, PairIndexer indexer) {
  // One pair per thread: read the records in place rather than copy them.
  const CollObjData& A = *pA;
  const CollObjData& B = *pB;
  forEachGridStride(pairCount, [&](std::uint64_t t) {
    unsigned int i = 0;
    unsigned int j = 0;
    indexer.split(t, i, j);
    if (j == 0) A.d_indicesBarycentric[i] = kNoBarycentric;
    const uint4 tetA = A.d_indices[i];
    const uint4 tetB = B.d_indices[j];
    if (boxesApart(A, tetA, B, tetB)) return;
    if (test(loadVertices(A, tetA), loadVertices(B, tetB))) recordPair(A, B, i, j, pairs);
  });
}

template <typename Test>
__global__ void __launch_bounds__(NarrowPhasePolicy::kMaxBlockThreads) kCheckSelfCollisionNoLoop(std::uint64_t pairCount, CollObjData* pObject, Test test,
                                          unsigned int* selfPairs, PairIndexer indexer) {
  const CollObjData& object = *pObject;
  forEachGridStride(pairCount, [&](std::uint64_t t) {
    unsigned int i = 0;
    unsigned int j = 0;
    indexer.split(t, i, j);
    if (j == 0) object.d_indicesBarycentric[i] = kNoBarycentric;
    if (j <= i) return;
    const uint4 tetI = object.d_indices[i];
    const uint4 tetJ = object.d_indices[j];
    if (boxesApart(object, tetI, object, tetJ)) return;
    if (test(loadVertices(object, tetI), loadVertices(object, tetJ))) {
      recordSelfPair(object, i, j, selfPairs);
    }
  });
}

void launchCheckCollision(dim3 grid, dim3 block, CollObjData* A, CollObjData* B, NarrowPhaseChoice narrow,
                          unsigned int* pairs) {
  withOverlapCall<InlinedSat>(narrow, [&](auto test) {
    device::launch<kCheckCollision<decltype(test)>>(grid, block, A, B, test, pairs);
  });
}

void launchCheckSelfCollision(dim3 grid, dim3 block, CollObjData* object, NarrowPhaseChoice narrow,
                              unsigned int* selfPairs) {
  withOverlapCall<InlinedSat>(narrow, [&](auto test) {
    device::launch<kCheckSelfCollision<decltype(test)>>(grid, block, object, test, selfPairs);
  });
}

void launchCheckCollisionNoLoop(dim3 grid, dim3 block, std::uint64_t pairCount, CollObjData* A, CollObjData* B,
                                NarrowPhaseChoice narrow, unsigned int* pairs, PairIndexer indexer) {
  withOverlapCall<InlinedSat>(narrow, [&](auto test) {
    device::launch<kCheckCollisionNoLoop<decltype(test)>>(grid, block, pairCount, A, B, test, pairs, indexer);
  });
}

void launchCheckSelfCollisionNoLoop(dim3 grid, dim3 block, std::uint64_t pairCount, CollObjData* object,
                                    NarrowPhaseChoice narrow, unsigned int* selfPairs, PairIndexer indexer) {
  withOverlapCall<InlinedSat>(narrow, [&](auto test) {
    device::launch<kCheckSelfCollisionNoLoop<decltype(test)>>(grid, block, pairCount, object, test, selfPairs,
                                                              indexer);
  });
}

}  // namespace vorx::cuda
