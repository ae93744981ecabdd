#pragma once
// Brute-force detection between two objects, and within each of them.
//
// Preconditions: wrapper_cuda::computeBBox has run for the pair with the
// current positions (the early exit reads the intersection box), and both
// objects' results have been reset.

#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::wrapper_cuda {

/// Most blocks a one-thread-per-pair launch uses (the device's grid limit,
/// 2^31 - 1); beyond it the threads stride over the remaining pairs.
extern unsigned int maxPairLaunchBlocks;

/// One thread per tetrahedron of A, looping over B. Results in the objects'
/// result arrays, counts in numCollisionPairs / numSelfColPairsA/B, times in
/// m_timeCollisionCheck / m_timeSelfCollisionCheck. Throws
/// std::invalid_argument for an overlap test index without a GPU test
/// (unless the boxes are apart and self-collisions are off) and for a block
/// size outside 1..1024.
void checkCollision(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision, unsigned int blockSize);

/// The same with one thread per tetrahedron pair.
void checkCollisionNoLoop(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision,
                          unsigned int blockSize);

}  // namespace vorx::wrapper_cuda
