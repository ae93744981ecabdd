#pragma once
// Entering one (tetrahedron, cell) into the table.
//
// The insertion walks the cell's probe sequence, taking each bucket's lock in
// turn. Under the lock a bucket is one of three things:
//   - stale (stamped with another frame): it is claimed for the cell, takes
//     the entry in slot 0 and is linked behind the cell's last full bucket;
//   - the cell's own: the entry goes into the next free slot, or, when all
//     128 are taken, the walk moves on;
//   - another cell's: the walk moves on.
// Claims are permanent within a frame and every insertion of a cell walks
// the same sequence, so the cell's buckets form one chain, head first, in the
// order they were claimed. Each bucket records its place in the chain, and a
// new bucket is linked behind the furthest one the walk has seen, so a
// sequence that visits a bucket twice cannot link a bucket out of the chain.

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/spin_lock.cuh"
#include "vorx_tetrahedron/grid/device/bucket.cuh"
#include "vorx_tetrahedron/grid/device/probe_sequence.cuh"

namespace vorx::cuda {

enum class InsertOutcome : short { kStored = 1, kFull = -1, kOtherCell = -2 };

struct InsertResult {
  InsertOutcome outcome;
  int chainIndex;  ///< the bucket's place in its cell's chain, for kFull
};

/// The cell's last full bucket seen so far on this walk.
struct ChainTail {
  int bucket = -1;
  int chainIndex = -1;
};

/// The step taken while `bucket`'s lock is held.
__device__ __forceinline__ InsertResult atomicInsertV4(const GridData& grid, const Bucket& bucket, int bucketIndex,
                                                     const CellKey& key, int2 entry, const ChainTail& tail) {
  if (bucket.stamp() == grid.frame) {
    if (!(bucket.key() == key)) return {InsertOutcome::kOtherCell, -1};
    // The counter only changes under the lock, so a plain increment does.
    const int n = bucket.count();
    bucket.setCount(n + 1);
    if (n < bucket.numSlots()) {
      *bucket.slot(n) = entry;
      return {InsertOutcome::kStored, -1};
    }
    return {InsertOutcome::kFull, bucket.chainIndex()};
  }
  bucket.setKey(key);
  bucket.setCount(1);
  *bucket.slot(0) = entry;
  bucket.setNext(-1);
  bucket.setChainIndex(tail.chainIndex + 1);
  if (tail.bucket != -1) Bucket(grid, tail.bucket).setNext(bucketIndex);
  bucket.setStamp(grid.frame);
  return {InsertOutcome::kStored, -1};
}

/// Enters `entry` into the cell; returns the bucket that took it, or -1
/// when the probe limit ran out first (the caller counts it).
template <typename Scheme>
__device__ __forceinline__ int atomicInsertIntoGridV2(const GridData& grid, ProbeSequence<Scheme> probes,
                                                      const CellKey& key, int2 entry) {
  ChainTail tail;
  do {
    const int b = probes.bucket();
    const Bucket bucket(grid, b);
    const InsertResult result =
        withSpinLock(bucket.lock(), [&] { return atomicInsertV4(grid, bucket, b, key, entry, tail); });
    if (result.outcome == InsertOutcome::kStored) return b;
    if (result.outcome == InsertOutcome::kFull && result.chainIndex > tail.chainIndex) tail = ChainTail{b, result.chainIndex};
  } while (probes.advance());
  return -1;
}

}  // namespace vorx::cuda
