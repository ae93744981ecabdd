// Layouts that device code and callers rely on byte for byte.

#include <gtest/gtest.h>

#include <cstddef>

#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace {

using BarycentricData = vorx::CollisionData::BarycentricData;

// These checks run at compile time, so a size or alignment change stops this file from building
// instead of failing a test; float4 must be 16-aligned, while float3 stays 12 bytes with no
// padding.
static_assert(sizeof(float3) == 12 && sizeof(float4) == 16 && alignof(float4) == 16);
static_assert(sizeof(uint4) == 16 && sizeof(int2) == 8 && sizeof(int3) == 12);
static_assert(sizeof(BarycentricData) == 20);
// With vertex at offset 0 and bary at offset 4, the 20-byte record leaves 16 bytes for bary and
// whatever follows it.
static_assert(offsetof(BarycentricData, vertex) == 0 && offsetof(BarycentricData, bary) == 4);
static_assert(sizeof(vorx::CollObjCuda::CollObjData) == 88);

// Only an empty invoke and the inherited constructors are added, so the test sees Callback's own
// construction unchanged.
struct RecordingCallback : vorx::Callback {
  using vorx::Callback::Callback;
  void invoke() override {}
};

TEST(Callback, KeepsItsIdsAndStartsWithEmptyResults) {
  // The two constructor arguments land in idA and idB, in that order.
  RecordingCallback callback(3, 5);
  EXPECT_EQ(callback.idA, 3);
  EXPECT_EQ(callback.idB, 5);
  EXPECT_TRUE(callback.collisionData.indicesCollisionA.empty());
  EXPECT_TRUE(callback.collisionData.indicesCollisionB.empty());
  EXPECT_TRUE(callback.collisionData.barycentricA.empty());
  EXPECT_TRUE(callback.collisionData.barycentricB.empty());
}

}  // namespace
