#pragma once
// A facade holding two meshes as its fixed pair, run through the grid, and
// the references the grid is held to: the brute force on the same meshes,
// and the self-colliding pairs of one mesh by an all-pairs host loop.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "detection_fixture.hpp"
#include "tetgen_mesh.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/grid/bucket_table.hpp"
#include "vorx_tetrahedron/grid/grid_sizing.hpp"

namespace vorx::testing {

inline constexpr int kPairList = 2;
inline constexpr int kNoPairs = 5;

/// Owns the meshes' raw arrays for as long as the facade may read them.
struct GridPair {
  GridPair(const TetMesh& a, const TetMesh& b, int hash = 0, GridLayout layout = GridLayout::kHashedBuckets)
      : indicesA(flatIndices(a)), indicesB(flatIndices(b)), positionsA(flatPositions(a)), positionsB(flatPositions(b)) {
    facade.hashingAlgorithm = hash;
    facade.gridLayout = layout;
    facade.init(static_cast<unsigned>(a.vertices.size()), indicesA.data(), static_cast<unsigned>(a.tets.size()),
                static_cast<unsigned>(b.vertices.size()), indicesB.data(), static_cast<unsigned>(b.tets.size()));
  }

  /// Moves the meshes to new vertex positions (same topology).
  void move(const TetMesh& a, const TetMesh& b) {
    positionsA = flatPositions(a);
    positionsB = flatPositions(b);
  }

  void run(int mode, int overlapTest, bool selfCollision, unsigned blockSize = 128) {
    ::testing::internal::CaptureStdout();  // sizing and histogram lines
    try {
      facade.checkCollisionVORX(positionsA.data(), positionsB.data(), overlapTest, selfCollision, blockSize, mode);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    ::testing::internal::GetCapturedStdout();
  }

  std::vector<unsigned int> indicesA, indicesB;
  std::vector<float> positionsA, positionsB;
  CollisionDetectionCuda facade;
};

/// A grid's table: the hashed buckets with one of the cell hashes, or the sorted cells.
struct GridTable {
  const char* name;
  int hash;
  GridLayout layout;
};

inline constexpr GridTable kSortedTable{"sorted", 0, GridLayout::kSortedCells};
inline constexpr GridTable kEveryTable[] = {{"hash0", 0, GridLayout::kHashedBuckets},
                                            {"hash1", 1, GridLayout::kHashedBuckets},
                                            {"hash2", 2, GridLayout::kHashedBuckets},
                                            {"hash3", 3, GridLayout::kHashedBuckets},
                                            kSortedTable};

/// What the brute force (one thread per tetrahedron) finds on two meshes.
struct BruteForceAnswer {
  std::set<int> a, b;
  int pairs = 0;
  int selfPairsA = 0;
  int selfPairsB = 0;
};

inline BruteForceAnswer bruteForce(const TetMesh& a, const TetMesh& b, int overlapTest, bool selfCollision) {
  RegisteredPair pair(a, b);
  pair.run(true, overlapTest, selfCollision);
  const CollisionData& data = pair.callback.collisionData;
  return {colliding(data.indicesCollisionA), colliding(data.indicesCollisionB), pair.facade.numCollisionPairs,
          pair.facade.numSelfColPairsA, pair.facade.numSelfColPairsB};
}

/// Both members of every self-colliding pair of `mesh` under the host twin
/// of the device test.
std::set<int> selfCollidingMembers(const TetMesh& mesh, int overlapTest);

/// The grid's self results of an object (pair-list mode marks both members).
std::set<int> selfResults(const CollisionDetectionCuda& facade, bool first);

/// Two deformed, overlapping copies of a jittered box of 3,072 tetrahedra,
/// as the brute-force tests use; `frame` bends them a little further.
std::pair<TetMesh, TetMesh> deformingBoxes(int frame);

/// The table every uniform grid of a test process shares, held for the
/// whole run so that tests do not allocate and initialise it one by one.
inline std::shared_ptr<BucketTablePool> keepUniformTable() {
  auto pool = BucketTablePool::acquire(grid_sizing::kUniformBuckets, grid_sizing::kBucketSize);
  pool->lease();  // allocates the table, which stays in the pool, idle
  return pool;
}

}  // namespace vorx::testing
