// The device's lane compares against the same comparisons made one value at
// a time on the host: every start offset into an array (the walk's lane
// groups start anywhere), bounds equal to a value (closed boxes touch),
// signed zeros, infinities and NaN (which compares false either way).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vorx_device/device.cuh"
#include "vorx_device/lane_compare.hpp"
#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace {

constexpr int kLanes = vorx::device::kCompareLanes;

/// Thread t: bits of values[t, t + kLanes) at most `atMost` and at least `atLeast`, apart and together.
__global__ void kLaneBits(const float* values, int starts, float atMost, float atLeast, unsigned int* bits) {
  const int t = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  if (t >= starts) return;
  const vorx::device::CompareLanes below = vorx::device::lanesAtMost(values + t, atMost);
  const vorx::device::CompareLanes above = vorx::device::lanesAtLeast(values + t, atLeast);
  bits[3 * t] = vorx::device::bitsOf(below);
  bits[3 * t + 1] = vorx::device::bitsOf(above);
  bits[3 * t + 2] = vorx::device::bitsOf(below & above);
}

unsigned int hostBits(const std::vector<float>& values, int start, bool (*test)(float)) {
  unsigned int bits = 0;
  for (int k = 0; k < kLanes; ++k) bits |= static_cast<unsigned int>(test(values[start + k])) << k;
  return bits;
}

TEST(DeviceLaneCompare, BitsAreTheHostComparisonsAtEveryOffset) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values = {0.5f, -0.0f, 0.0f, 1.0f, nan, 2.0f, -inf, inf, 0.25f, 1.0f,
                                     0.0f, 3.0f, -1.0f, nan, 0.75f, 1.0f, 1e-30f, -2.0f, 0.5f, 0.0f};
  constexpr float kAtMost = 1.0f;
  constexpr float kAtLeast = 0.0f;
  const int starts = static_cast<int>(values.size()) - kLanes + 1;

  auto deviceValues = vorx::DeviceBuffer<float>::allocate(values.size());
  cudaMemcpy(deviceValues.get(), values.data(), values.size() * sizeof(float), cudaMemcpyHostToDevice);
  auto deviceBits = vorx::DeviceBuffer<unsigned int>::allocate(3 * static_cast<std::size_t>(starts));
  vorx::device::launch<kLaneBits>(dim3(1), dim3(64), deviceValues.get(), starts, kAtMost, kAtLeast,
                                  deviceBits.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  std::vector<unsigned int> bits(3 * static_cast<std::size_t>(starts));
  cudaMemcpy(bits.data(), deviceBits.get(), bits.size() * sizeof(unsigned int), cudaMemcpyDeviceToHost);

  const auto atMost = [](float v) { return v <= kAtMost; };
  const auto atLeast = [](float v) { return v >= kAtLeast; };
  const auto between = [](float v) { return v >= kAtLeast && v <= kAtMost; };
  for (int start = 0; start < starts; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(bits[3 * start], hostBits(values, start, atMost));
    EXPECT_EQ(bits[3 * start + 1], hostBits(values, start, atLeast));
    EXPECT_EQ(bits[3 * start + 2], hostBits(values, start, between));
  }
}

}  // namespace
