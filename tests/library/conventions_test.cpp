// The rules every host part of the library follows with the runtime: error
// reporting, launch shape, overlap test selection, timing and counters.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "vorx_tetrahedron/common/counter_helpers.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/device_timer.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace {

// VORX_CHECK_CUDA prints the file, line, numeric code with its name and the quoted expression,
// then exits with 1; device 5 is expected not to exist, giving code 101, cudaErrorInvalidDevice.
TEST(CheckDeathTest, PrintsTheErrorLineAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(VORX_CHECK_CUDA(cudaSetDevice(5)), testing::ExitedWithCode(1),
              "^CUDA error at .*conventions_test.cpp:[0-9]+ code=101\\(cudaErrorInvalidDevice\\) "
              "\"cudaSetDevice\\(5\\)\" \n$");
}

TEST(Check, LetsSuccessPass) {
  // A successful call returns without printing or exiting, so the test reaches SUCCEED.
  VORX_CHECK_CUDA(cudaSetDevice(0));
  SUCCEED();
}

struct ShapeCase {
  std::uint64_t items;
  unsigned threads;
  std::uint64_t blocks;
};

std::ostream& operator<<(std::ostream& out, const ShapeCase& c) {
  return out << c.items << " items, " << c.threads << " threads";
}

class LaunchShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(LaunchShape, IsTheCeilingOfItemsOverThreads) {
  const ShapeCase c = GetParam();
  EXPECT_EQ(vorx::blocksFor64(c.items, c.threads), c.blocks);
  // The 32-bit helper is only checked where the item count fits in unsigned; 10^10 does not.
  if (c.items <= std::numeric_limits<unsigned>::max()) {
    EXPECT_EQ(vorx::blocksFor(static_cast<unsigned>(c.items), c.threads), c.blocks);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, LaunchShape,
                         testing::Values(ShapeCase{0, 256, 0}, ShapeCase{1, 256, 1}, ShapeCase{256, 256, 1},
                                         ShapeCase{257, 256, 2}, ShapeCase{4294967295ull, 1024, 4194304},
                                         ShapeCase{100000ull * 100000ull, 1024, 9765625ull}),
                         [](const auto& info) {
                           return "items_" + std::to_string(info.param.items) + "_threads_" +
                                  std::to_string(info.param.threads);
                         });

TEST(OverlapTestIndex, AcceptsTheGpuTestsAndRejectsTheRest) {
  // Indices 0, 1, 2 and 8 pass; each other tried value must throw std::invalid_argument, whose
  // message is compared word for word.
  for (int accepted : {0, 1, 2, 8}) EXPECT_NO_THROW(vorx::requireGpuOverlapTest(accepted)) << accepted;
  for (int rejected : {-1, 3, 4, 5, 6, 7, 9}) {
    try {
      vorx::requireGpuOverlapTest(rejected);
      // Reaching this line means no exception came, which is the failure.
      ADD_FAILURE() << rejected << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Received invalid value. Valid Values range from 0 to 6.");
    }
  }
}

TEST(DeviceTimer, RunsTheStepOnceAndMeasuresIt) {
  int runs = 0;
  // The lambda counts its calls, showing timeOnDevice runs the step exactly once; the elapsed time
  // it returns must be non-negative.
  const float ms = vorx::timeOnDevice([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_GE(ms, 0.0f);
}

TEST(Counters, ResetToZeroAndReadIntoTheHostGlobals) {
  vorx::cuda::resetColCountGPU();
  vorx::cuda::resetSelfColCountGPU();
  // The host globals are set to 99 first, so the reads must overwrite them with the freshly reset
  // device counters.
  vorx::wrapper_cuda::numCollisionPairs = 99;
  vorx::wrapper_cuda::numSelfColPairsA = 99;
  vorx::wrapper_cuda::numSelfColPairsB = 99;
  vorx::cuda::getColCountGPU();
  vorx::cuda::getSelfColCountsGPU();
  EXPECT_EQ(vorx::wrapper_cuda::numCollisionPairs, 0u);
  EXPECT_EQ(vorx::wrapper_cuda::numSelfColPairsA, 0u);
  EXPECT_EQ(vorx::wrapper_cuda::numSelfColPairsB, 0u);
  testing::internal::CaptureStdout();
  vorx::cuda::printSelfColCountGPU();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Self Collision Count A GPU: 0\nSelf Collision Count B GPU: 0\n");
}

TEST(HostGlobals, IntersectionBoxStartsEmpty) {
  // The box starts inverted, min at float max and max at minus float max, so min > max marks it as
  // holding nothing yet.
  EXPECT_GT(vorx::wrapper_cuda::bbIntersectionMin[0].x, vorx::wrapper_cuda::bbIntersectionMax[0].x);
  EXPECT_EQ(vorx::wrapper_cuda::bbIntersectionMin[0].y, std::numeric_limits<float>::max());
  EXPECT_EQ(vorx::wrapper_cuda::bbIntersectionMax[0].z, -std::numeric_limits<float>::max());
}

}  // namespace
