#pragma once
// Brute-force detection between two objects, and within each of them.
//
// Precondition: both objects' results have been reset. A query is handed the
// frame's box pass (its early exit reads the intersection) and counters of
// its own, so that queries on other threads neither see nor change its
// counts.

#include "vorx_tetrahedron/bounding/box_pass.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::wrapper_cuda {

/// Most blocks a one-thread-per-pair launch uses (the device's grid limit,
/// 2^31 - 1); beyond it the threads stride over the remaining pairs.
extern unsigned int maxPairLaunchBlocks;

/// A brute-force query's counters, in device memory.
struct BruteForceCounters {
  unsigned int pairs;       ///< colliding pairs of A and B
  unsigned int selfPairsA;  ///< self-colliding pairs of A
  unsigned int selfPairsB;  ///< self-colliding pairs of B
};

/// What a query found and how long it took. A query sets the fields of the
/// passes it runs (and zeroes the pair fields when the boxes are apart) and
/// leaves the others as they were handed in.
struct BruteForceReport {
  float timeCollisionCheck = 0.0f;
  float timeSelfCollisionCheck = 0.0f;
  unsigned int pairs = 0;
  unsigned int selfPairsA = 0;
  unsigned int selfPairsB = 0;
};

enum class BruteForceShape {
  kLoop,   ///< one thread per tetrahedron of A, looping over B
  kNoLoop  ///< one thread per tetrahedron pair
};

/// One brute-force query. Results in the objects' result arrays, counts and
/// times in `report`. Throws std::invalid_argument for an overlap test index
/// without a GPU test (unless the boxes are apart and self-collisions are
/// off) and for a block size outside 1..1024.
void detect(BruteForceShape shape, CollObjCuda* A, CollObjCuda* B, const BoxPass& boxes,
            BruteForceCounters* d_counters, int overlapTest, bool selfCollision, unsigned int blockSize,
            BruteForceReport& report);

/// The calling thread's view of a report: numCollisionPairs,
/// numSelfColPairsA/B, m_timeCollisionCheck and m_timeSelfCollisionCheck.
BruteForceReport viewedReport();
void publishReport(const BruteForceReport& report);

/// detect with kLoop on the calling thread's last box pass (computeBBox),
/// with counters of its own; the counts and times go to the calling
/// thread's view.
void checkCollision(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision, unsigned int blockSize);

/// The same with one thread per tetrahedron pair.
void checkCollisionNoLoop(CollObjCuda* A, CollObjCuda* B, int overlapTest, bool selfCollision,
                          unsigned int blockSize);

}  // namespace vorx::wrapper_cuda
