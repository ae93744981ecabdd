// The facade's contract: ids, callbacks, refusals of unsafe input, ownership
// of device memory, and the edge cases of the brute-force methods.

#include <gtest/gtest.h>

#include "detection_fixture.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/brute_force/brute_force.hpp"
#include "vorx_tetrahedron/brute_force/pair_indexer.cuh"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::testing {
namespace {

using V = Eigen::Vector3f;

// init makes the fixed pair with ids 0 and 1 but does not advance nextObjectId, so addObject still
// starts at 0.
TEST(Facade, ObjectIdsCountFromZeroIndependentlyOfInit) {
  CollisionDetectionCuda facade;
  const TetMesh mesh = rowOfTets(unitTet(), {0});
  std::vector<unsigned> indices = flatIndices(mesh);
  facade.init(4, indices.data(), 1, 4, indices.data(), 1);
  EXPECT_EQ(facade.addObject(4, indices.data(), 1), 0);
  EXPECT_EQ(facade.addObject(4, indices.data(), 1), 1);
  EXPECT_EQ(facade.nextObjectId, 2u);
  EXPECT_EQ(facade.objA->m_data.objectId, 0);
  EXPECT_EQ(facade.objB->m_data.objectId, 1);
}

TEST(Facade, IdenticalSingleTetrahedraCollideOnce) {
  for (bool loop : {true, false}) {
    RegisteredPair pair(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {0}));
    pair.run(loop, 0, false);
    EXPECT_EQ(pair.facade.numCollisionPairs, 1);
    EXPECT_EQ(pair.callback.collisionData.indicesCollisionA, std::vector<int>{0});
    EXPECT_EQ(pair.callback.collisionData.indicesCollisionB, std::vector<int>{0});
    // No contact point is recorded: vertex is -1.
    EXPECT_EQ(pair.callback.collisionData.barycentricA[0].vertex, -1);
  }
}

TEST(Facade, TheLoopKeepsTheLastPartnerInLoopOrder) {
  // A's tetrahedron overlaps B's tetrahedra 3 and 7.
  RegisteredPair pair(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {-20, -15, -10, 0.1f, 10, 15, 20, -0.1f, 30}));
  pair.run(true, 0, false);
  // Offsets 0.1 and -0.1 (B's tetrahedra 3 and 7) both overlap. The loop keeps the later one, 7,
  // while B marks both.
  EXPECT_EQ(pair.callback.collisionData.indicesCollisionA, std::vector<int>{7});
  EXPECT_EQ(pair.facade.numCollisionPairs, 2);
  EXPECT_EQ(colliding(pair.callback.collisionData.indicesCollisionB), (std::set<int>{3, 7}));
}

TEST(Facade, SelfCollisionMarksTheLowerTetrahedronOnly) {
  // Tetrahedra 2 and 5 of A overlap; all others are apart.
  RegisteredPair pair(rowOfTets(unitTet(), {0, 10, 20, 30, 40, 20.2f}), rowOfTets(unitTet(), {100}));
  // Both paths run on the same pair, so the second run must start from reset counts.
  for (bool loop : {true, false}) {
    pair.run(loop, 0, true);
    EXPECT_EQ(pair.facade.numSelfColPairsA, 1);
    EXPECT_EQ(pair.facade.numSelfColPairsB, 0);
    std::vector<int2> self(6);
    cudaMemcpy(self.data(), pair.facade.objects[0]->m_data.d_indicesSelfCollision, 6 * sizeof(int2),
               cudaMemcpyDeviceToHost);
    // The pair (2, 5) is stored only at the lower index 2; index 5 stays -1.
    EXPECT_EQ(self[2].x, 5);
    EXPECT_EQ(self[5].x, -1);
    // The boxes of A and B are apart: no pair phase, but the self phase ran.
    EXPECT_EQ(pair.facade.numCollisionPairs, 0);
    // A zero time shows that the A×B test was skipped for apart boxes.
    EXPECT_EQ(pair.facade.timeCollisionCheck, 0.0f);
  }
}

// Index 3 is unknown. With apart boxes nothing is tested and A gets -1; with boxes touching at
// offset 0.5 the index is refused, as is 6 on the no-loop path and block sizes 0 and 2048.
TEST(Facade, DisjointBoxesSkipTheTestSoAnUnknownIndexIsOnlyRefusedWhenItWouldRun) {
  RegisteredPair apart(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {5}));
  EXPECT_NO_THROW(apart.run(true, 3, false));
  EXPECT_EQ(apart.callback.collisionData.indicesCollisionA, std::vector<int>{-1});
  RegisteredPair touching(rowOfTets(unitTet(), {0}), rowOfTets(unitTet(), {0.5f}));
  EXPECT_THROW(touching.run(true, 3, false), std::invalid_argument);
  EXPECT_THROW(touching.run(false, 6, false), std::invalid_argument);
  EXPECT_THROW(touching.run(true, 0, false, 0), std::invalid_argument) << "block size 0";
  EXPECT_THROW(touching.run(true, 0, false, 2048), std::invalid_argument) << "block size 2048";
}

TEST(Facade, CallbackOnOneObjectDescribesItTwice) {
  RegisteredPair pair(rowOfTets(unitTet(), {0, 0.3f}), rowOfTets(unitTet(), {50}));
  // Both halves of this callback name object 0, whose two tetrahedra at 0 and 0.3 overlap.
  PairCallback same(0, 0);
  pair.facade.addCallback(&same);
  pair.run(true, 0, false);
  // Every tetrahedron collides with itself and the other; which partner the
  // last write left is not fixed, but both halves read the same array.
  EXPECT_EQ(same.collisionData.indicesCollisionA, same.collisionData.indicesCollisionB);
  EXPECT_EQ(colliding(same.collisionData.indicesCollisionA), (std::set<int>{0, 1}));
}

TEST(Facade, EmptyMeshesRunEveryCallWithoutFault) {
  for (bool loop : {true, false}) {
    RegisteredPair bothEmpty(TetMesh{}, TetMesh{});
    bothEmpty.run(loop, 0, true);
    EXPECT_TRUE(bothEmpty.callback.collisionData.indicesCollisionA.empty());
    EXPECT_EQ(bothEmpty.facade.numCollisionPairs, 0);

    RegisteredPair emptyB(rowOfTets(unitTet(), {0, 3}), TetMesh{});
    // With B empty, each of A's two tetrahedra reports -1 and no pair is counted.
    emptyB.run(loop, 2, true);
    EXPECT_EQ(emptyB.callback.collisionData.indicesCollisionA, (std::vector<int>{-1, -1}));
    EXPECT_EQ(emptyB.facade.numCollisionPairs, 0);
  }
  CollisionDetectionCuda facade;
  // Zero sizes and null pointers are accepted by init, and checkCollisionSAT then leaves the
  // results empty.
  facade.init(0, nullptr, 0, 0, nullptr, 0);
  facade.checkCollisionSAT(nullptr, nullptr);
  EXPECT_TRUE(facade.indicesCollisionA.empty());
}

TEST(Facade, CheckCollisionSatUsesTheFixedPair) {
  const TetMesh a = rowOfTets(unitTet(), {0, 5});
  const TetMesh b = rowOfTets(unitTet(), {5.2f});
  std::vector<unsigned> ia = flatIndices(a), ib = flatIndices(b);
  std::vector<float> pa = flatPositions(a), pb = flatPositions(b);
  CollisionDetectionCuda facade;
  facade.init(8, ia.data(), 2, 4, ib.data(), 1);
  facade.checkCollisionSAT(pa.data(), pb.data());
  // A's second tetrahedron at 5 overlaps B's at 5.2. The first, at 0, overlaps nothing.
  EXPECT_EQ(facade.indicesCollisionA, (std::vector<int>{-1, 0}));
  EXPECT_EQ(facade.indicesCollisionB, (std::vector<int>{1}));
}

TEST(FacadeRefuses, UnsafeInputBeforeAllocatingAnything) {
  CollisionDetectionCuda facade;
  // Index 4 is out of range for 4 vertices.
  std::vector<unsigned> outOfRange = {0, 1, 2, 4};
  std::vector<unsigned> good = {0, 1, 2, 3};
#if !defined(VORX_DEVICE_CUDA)
  const std::size_t before = device::cpu::memoryInUse();
#endif
  EXPECT_THROW(facade.addObject(4, outOfRange.data(), 1), std::invalid_argument);
  EXPECT_THROW(facade.addObject(4, nullptr, 1), std::invalid_argument);
  EXPECT_THROW(facade.init(4, good.data(), 1, 4, outOfRange.data(), 1), std::invalid_argument);
  EXPECT_THROW(facade.checkCollisionSAT(nullptr, nullptr), std::invalid_argument) << "before init";
#if !defined(VORX_DEVICE_CUDA)
  // On the CPU device the refused calls leave device memory unchanged, and no id is taken.
  EXPECT_EQ(device::cpu::memoryInUse(), before);
#endif
  EXPECT_EQ(facade.nextObjectId, 0u);

  std::vector<float> positions(12, 0.0f);
  EXPECT_THROW(facade.updateObject(0, positions.data()), std::out_of_range);
  // Object 3 does not exist, so the callback is refused and not stored.
  PairCallback unknown(0, 3);
  EXPECT_THROW(facade.addCallback(&unknown), std::out_of_range);
  EXPECT_TRUE(facade.callbacks.empty());
  facade.addObject(4, good.data(), 1);
  EXPECT_THROW(facade.updateObject(0, nullptr), std::invalid_argument);
  // Once object 0 exists, null positions are invalid arguments, while id -1 is out of range.
  EXPECT_THROW(facade.updateObject(-1, positions.data()), std::out_of_range);
}

#if !defined(VORX_DEVICE_CUDA)
TEST(FacadeOwnership, DestructionAndReplacementFreeDeviceMemory) {
  const std::size_t before = device::cpu::memoryInUse();
  const TetMesh mesh = boxGrid(4);
  std::vector<unsigned> indices = flatIndices(mesh);
  const auto numPositions = static_cast<unsigned>(mesh.vertices.size());
  const auto numIndices = static_cast<unsigned>(mesh.tets.size());
  {
    CollisionDetectionCuda facade;
    facade.init(numPositions, indices.data(), numIndices, numPositions, indices.data(), numIndices);
    // The memory of one fixed pair. A second init must leave the total unchanged.
    const std::size_t onePair = device::cpu::memoryInUse() - before;
    facade.init(numPositions, indices.data(), numIndices, numPositions, indices.data(), numIndices);
    EXPECT_EQ(device::cpu::memoryInUse() - before, onePair) << "a second init frees the pair it replaces";
    facade.addObject(numPositions, indices.data(), numIndices);
  }
  // Destroying the facade frees the pair and the added object, returning memory to its starting
  // level.
  EXPECT_EQ(device::cpu::memoryInUse(), before);
}
#endif

TEST(PairIndexer, SplitsEveryFlatIndexLikeADivision) {
  for (std::uint32_t columns : {1u, 2u, 3u, 7u, 1000u, 65537u, 4294967295u}) {
    // As many rows as a mesh can have (2^32 - 1), up to 2^52 pairs.
    const std::uint64_t pairCount = std::min(std::uint64_t{1} << 52, std::uint64_t{columns} * 4294967295u);
    const cuda::PairIndexer indexer = cuda::PairIndexer::forPairs(columns, pairCount);
    std::mt19937_64 random(columns);
    for (int k = 0; k < 20000; ++k) {
      // The first 100 flat indices are checked in order, then random ones below pairCount. For 7
      // columns, t = 23 must give i = 3 and j = 2.
      const std::uint64_t t = k < 100 ? static_cast<std::uint64_t>(k) : random() % pairCount;
      std::uint32_t i = 0;
      std::uint32_t j = 0;
      indexer.split(t, i, j);
      ASSERT_EQ(i, t / columns) << columns << " " << t;
      ASSERT_EQ(j, t % columns) << columns << " " << t;
    }
  }
}

// Reduces each partner to whether one exists, because any partner is a valid answer.
std::vector<bool> collidingOf(const std::vector<int>& partners) {
  std::vector<bool> colliding(partners.size());
  for (std::size_t t = 0; t < partners.size(); ++t) colliding[t] = partners[t] >= 0;
  return colliding;
}

// A block size is a request: the brute-force kernels are compiled for at
// most 256 threads (a test called through its pointer needs the registers),
// and larger requests run as blocks of 256, with the same answer.
TEST(BruteForceBlockSizes, EveryBlockSizeGivesTheSameAnswer) {
  const TetMesh a = boxGrid(3);
  const TetMesh b = deformedCopy(a, 2, 0.2f);
  for (const bool loop : {true, false}) {
    RegisteredPair reference(a, b);
    // Block size 128 is the reference; every other size must give the same counts and the same
    // sets.
    reference.run(loop, 0, true, 128);
    ASSERT_GT(reference.facade.numCollisionPairs, 0);
    for (const unsigned blockSize : {1u, 255u, 257u, 1024u}) {
      RegisteredPair pair(a, b);
      pair.run(loop, 0, true, blockSize);
      SCOPED_TRACE(std::string(loop ? "loop" : "no loop") + " block " + std::to_string(blockSize));
      EXPECT_EQ(pair.facade.numCollisionPairs, reference.facade.numCollisionPairs);
      EXPECT_EQ(pair.facade.numSelfColPairsA, reference.facade.numSelfColPairsA);
      EXPECT_EQ(pair.facade.numSelfColPairsB, reference.facade.numSelfColPairsB);
      // Which partner a tetrahedron shows is any of its partners.
      EXPECT_EQ(collidingOf(pair.callback.collisionData.indicesCollisionA),
                collidingOf(reference.callback.collisionData.indicesCollisionA));
      EXPECT_EQ(collidingOf(pair.callback.collisionData.indicesCollisionB),
                collidingOf(reference.callback.collisionData.indicesCollisionB));
    }
  }
}

TEST(NoLoop, StridesOverPairsBeyondTheLaunchLimitInsteadOfDroppingThem) {
  const unsigned saved = wrapper_cuda::maxPairLaunchBlocks;
  // Three blocks of 2 threads cover 6 of the 30 pairs per pass. The limit is restored right after
  // the run.
  wrapper_cuda::maxPairLaunchBlocks = 3;
  RegisteredPair pair(rowOfTets(unitTet(), {0, 10, 20, 30, 40, 50}), rowOfTets(unitTet(), {50.1f, 30.2f, 0.3f, 99, 98}));
  pair.run(false, 0, true, 2);  // 30 pairs, 36 self pairs, 3 blocks of 2 threads
  wrapper_cuda::maxPairLaunchBlocks = saved;
  EXPECT_EQ(pair.facade.numCollisionPairs, 3);
  // A's tetrahedra at 0, 30 and 50 overlap B's at 0.3, 30.2 and 50.1 (B indices 2, 1 and 0), so A
  // = {2,-1,-1,1,-1,0} and B = {5,3,0,-1,-1}.
  EXPECT_EQ(pair.callback.collisionData.indicesCollisionA, (std::vector<int>{2, -1, -1, 1, -1, 0}));
  EXPECT_EQ(pair.callback.collisionData.indicesCollisionB, (std::vector<int>{5, 3, 0, -1, -1}));
}

}  // namespace
}  // namespace vorx::testing
