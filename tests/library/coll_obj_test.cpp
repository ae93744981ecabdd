// A collision object on the device: allocation, uploads, reset and the three
// ways results come back.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace {

using vorx::CollObjCuda;

// `numIndices` tetrahedra over `numPositions` vertices, indices cycling.
void allocate(CollObjCuda& object, uint32_t numPositions, uint32_t numIndices) {
  // Four indices per tetrahedron, each i % numPositions so they stay in range: with 3 vertices,
  // tetrahedron 1 gets 4 to 7 mod 3, that is 1, 2, 0, 1.
  std::vector<unsigned int> indices(4 * static_cast<std::size_t>(numIndices));
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<unsigned int>(i % numPositions);
  object.malloc(numPositions, numIndices);
  object.memcpyIndices(indices.data());
}

void writeResults(CollObjCuda& object, const std::vector<int2>& results) {
  // Writes raw pairs straight into the device result array without any kernel; the caller keeps
  // results.size() within the allocated tetrahedron count.
  cudaMemcpy(object.m_data.d_indicesCollision, results.data(), results.size() * sizeof(int2), cudaMemcpyHostToDevice);
}

struct BlockCountCase {
  uint32_t numIndices;
  int32_t gridBB;
};

std::ostream& operator<<(std::ostream& out, const BlockCountCase& c) { return out << c.numIndices << " tetrahedra"; }

class BoundingBoxGrid : public testing::TestWithParam<BlockCountCase> {};

// GRID_BB is the ceiling of numIndices over BLOCK_BB: 0 gives 0, 513 gives 2, and 300000 / 512 ≈
// 585.9 rounds up to 586.
TEST_P(BoundingBoxGrid, HasOneBlockPer512Tetrahedra) {
  CollObjCuda object;
  allocate(object, 8, GetParam().numIndices);
  EXPECT_EQ(object.BLOCK_BB, 512);
  EXPECT_EQ(object.GRID_BB, GetParam().gridBB);
}

INSTANTIATE_TEST_SUITE_P(Counts, BoundingBoxGrid,
                         testing::Values(BlockCountCase{0, 0}, BlockCountCase{1, 1}, BlockCountCase{512, 1},
                                         BlockCountCase{513, 2}, BlockCountCase{300000, 586}),
                         [](const auto& info) { return "tetrahedra_" + std::to_string(info.param.numIndices); });

// objectId is set before allocation, and the byte-wise compare of the whole record checks that
// d_data ends up an exact copy of m_data, pointers included.
TEST(CollObjCuda, RecordOnTheDeviceMatchesTheHostCopy) {
  CollObjCuda object;
  object.m_data.objectId = 7;
  allocate(object, 10, 6);
  CollObjCuda::CollObjData onDevice{};
  ASSERT_EQ(cudaMemcpy(&onDevice, object.d_data, sizeof onDevice, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(std::memcmp(&onDevice, &object.m_data, sizeof onDevice), 0);
  EXPECT_EQ(onDevice.objectId, 7);
  EXPECT_EQ(onDevice.numPositions, 10u);
  EXPECT_EQ(onDevice.numIndices, 6u);
}

TEST(CollObjCuda, UploadsLandOnTheDeviceArrays) {
  CollObjCuda object;
  allocate(object, 3, 2);
  // Four floats per vertex, matching float4: vertex 1 starts at offset 4 (x = 4) and vertex 2 at
  // offset 8 (z = 9, w = 1).
  std::vector<float> positions = {1, 2, 3, 1, 4, 5, 6, 1, 7, 8, 9, 1};
  object.memcpyPositions(positions.data());
  std::vector<float4> onDevice(3);
  cudaMemcpy(onDevice.data(), object.m_data.d_positions, 3 * sizeof(float4), cudaMemcpyDeviceToHost);
  EXPECT_EQ(onDevice[1].x, 4.0f);
  EXPECT_EQ(onDevice[2].z, 9.0f);
  EXPECT_EQ(onDevice[2].w, 1.0f);
  std::vector<uint4> indices(2);
  cudaMemcpy(indices.data(), object.m_data.d_indices, 2 * sizeof(uint4), cudaMemcpyDeviceToHost);
  // Tetrahedron 1 holds allocate's indices 4 to 7, so x = 4 % 3 = 1 and w = 7 % 3 = 1.
  EXPECT_EQ(indices[1].x, 4u % 3u);
  EXPECT_EQ(indices[1].w, 7u % 3u);
}

TEST(CollObjCuda, ResetResultsReadMinusOneThroughEveryOverload) {
  CollObjCuda object;
  allocate(object, 8, 5);
  // Every entry is filled with {3, 0} first, so a reset that skipped the array would read 3, not
  // -1.
  writeResults(object, std::vector<int2>(5, int2{3, 0}));
  object.resetIndicesCollision();

  std::vector<int> plain(5, 0);
  object.getIndicesCollision(plain);
  EXPECT_EQ(plain, std::vector<int>(5, -1));

  std::vector<int> withBarycentric(5, 0);
  std::vector<vorx::CollisionData::BarycentricData> barycentric(5);
  object.getIndicesCollision(withBarycentric, barycentric);
  EXPECT_EQ(withBarycentric, std::vector<int>(5, -1));

  std::vector<int> framed(5, 0);
  object.getIndicesCollision(framed, -1);  // the reset value stamps frame -1 too, and x is -1
  EXPECT_EQ(framed, std::vector<int>(5, -1));

  std::vector<int2> selfResults(5);
  // The self-collision array is read directly: reset must set both of its components to -1 as
  // well.
  cudaMemcpy(selfResults.data(), object.m_data.d_indicesSelfCollision, 5 * sizeof(int2), cudaMemcpyDeviceToHost);
  for (const int2& r : selfResults) EXPECT_TRUE(r.x == -1 && r.y == -1);
}

TEST(CollObjCuda, FrameOverloadKeepsOnlyEntriesOfThatFrame) {
  CollObjCuda object;
  allocate(object, 8, 4);
  // Each entry's y is its frame stamp: entry 1 is stamped 4 and entry 2 is empty.
  writeResults(object, {{10, 3}, {11, 4}, {-1, -1}, {13, 3}});

  std::vector<int> results(4, 99);
  // Frame 3 keeps entries 0 and 3 (10 and 13); entry 1 has frame 4 and entry 2 is empty, so both
  // read -1.
  object.getIndicesCollision(results, 3);
  EXPECT_EQ(results, (std::vector<int>{10, -1, -1, 13}));
  object.getIndicesCollision(results, 5);  // a frame no kernel wrote
  EXPECT_EQ(results, std::vector<int>(4, -1));
  object.getIndicesCollision(results);  // the plain overload ignores the stamps
  EXPECT_EQ(results, (std::vector<int>{10, 11, -1, 13}));
}

// Each download resizes its vector to numIndices (6 here), whether it starts empty or with 2
// entries.
TEST(CollObjCuda, DownloadsGrowTooSmallVectorsInsteadOfWritingPastThem) {
  CollObjCuda object;
  allocate(object, 8, 6);
  object.resetIndicesCollision();
  std::vector<int> results;
  std::vector<vorx::CollisionData::BarycentricData> barycentric;
  object.getIndicesCollision(results, barycentric);
  EXPECT_EQ(results.size(), 6u);
  EXPECT_EQ(barycentric.size(), 6u);
  std::vector<int> framed(2);
  object.getIndicesCollision(framed, 0);
  EXPECT_EQ(framed, std::vector<int>(6, -1));
}

// Zero positions and zero tetrahedra: the uploads get null pointers with nothing to copy, and the
// framed read leaves the vector empty.
TEST(CollObjCuda, EmptyMeshAllocatesAndReadsBackNothing) {
  CollObjCuda object;
  object.malloc(0, 0);
  object.memcpyIndices(nullptr);
  object.memcpyPositions(nullptr);
  object.resetIndicesCollision();
  std::vector<int> results;
  object.getIndicesCollision(results, 0);
  EXPECT_TRUE(results.empty());
}

#if !defined(VORX_DEVICE_CUDA)
// On the host backend the allocator counts bytes in use, so a leak from either allocation shows as
// a difference from the starting count.
TEST(CollObjCuda, DestructionReturnsAllDeviceMemory) {
  const std::size_t before = vorx::device::cpu::memoryInUse();
  {
    CollObjCuda object;
    allocate(object, 1000, 4000);
    EXPECT_GT(vorx::device::cpu::memoryInUse(), before);
    allocate(object, 10, 10);  // a second allocation replaces the first
  }
  EXPECT_EQ(vorx::device::cpu::memoryInUse(), before);
}

TEST(CollObjCudaDeathTest, FailedAllocationPrintsTheCallAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Capacity is set 1024 bytes above current use; 1000 positions need 1000 × 16 = 16000 bytes of
  // float4, so the first cudaMalloc fails and the pattern matches the file, error code and the
  // stringified call.
  const char* line =
      "CUDA error at .*coll_obj_cuda.cpp:[0-9]+ code=2\\(cudaErrorMemoryAllocation\\) "
      "\"cudaMalloc\\(reinterpret_cast<void\\*\\*>\\(&m_data.d_positions\\), numPositions \\* sizeof\\(float4\\)\\)\" \n";
  EXPECT_EXIT(
      {
        vorx::device::cpu::setMemoryCapacity(vorx::device::cpu::memoryInUse() + 1024);
        CollObjCuda object;
        object.malloc(1000, 10);
      },
      testing::ExitedWithCode(1), line);
}
#endif

}  // namespace
