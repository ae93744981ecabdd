// The GJK building blocks under their own names, run in a kernel: the
// simplex steps on hand-made simplices whose next feature is known.

#include <gtest/gtest.h>

#include <vector>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/narrow_phase/gjk_steps.cuh"

namespace {

namespace gjk = vorx::near_phase_cuda;

enum Step : int { kLine, kTriangle, kTetrahedron, kNext };

struct StepCase {
  int step;
  float3 simplex[4];
  int size;
};

struct StepResult {
  int enclosed;
  float3 simplex[4];
  float3 direction;
  int size;
};

__global__ void kRunSteps(const StepCase* cases, unsigned int n, StepResult* results) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= n) return;
  const StepCase& c = cases[i];
  float3 simplex[4] = {c.simplex[0], c.simplex[1], c.simplex[2], c.simplex[3]};
  float3 direction = make_float3(0.0f, 0.0f, 0.0f);
  int size = c.size;
  bool enclosed = false;
  switch (c.step) {
    case kLine: enclosed = gjk::Line(simplex, direction, size); break;
    case kTriangle: enclosed = gjk::Triangle(simplex, direction, size); break;
    case kTetrahedron: enclosed = gjk::Tetrahedron(simplex, direction, size); break;
    default: enclosed = gjk::nextSimplex(simplex, direction, size); break;
  }
  StepResult& r = results[i];
  r.enclosed = enclosed ? 1 : 0;
  for (int k = 0; k < 4; ++k) r.simplex[k] = simplex[k];
  r.direction = direction;
  r.size = size;
}

std::vector<StepResult> run(const std::vector<StepCase>& cases) {
  const auto d_cases = vorx::DeviceBuffer<StepCase>::allocate(cases.size());
  const auto d_results = vorx::DeviceBuffer<StepResult>::allocate(cases.size());
  cudaMemcpy(d_cases.get(), cases.data(), d_cases.bytes(), cudaMemcpyHostToDevice);
  const auto n = static_cast<unsigned int>(cases.size());
  vorx::device::launch<kRunSteps>(dim3(1), dim3(32), d_cases.get(), n, d_results.get());
  std::vector<StepResult> results(cases.size());
  cudaMemcpy(results.data(), d_results.get(), d_results.bytes(), cudaMemcpyDeviceToHost);
  return results;
}

float dot3(float3 u, float3 w) { return u.x * w.x + u.y * w.y + u.z * w.z; }
bool same(float3 u, float3 w) { return u.x == w.x && u.y == w.y && u.z == w.z; }

const float3 kZero = {0, 0, 0};

TEST(GjkSteps, EachStepMovesToTheFeatureNearestTheOrigin) {
  const std::vector<StepCase> cases = {
      // A segment crossing the origin's side: kept, direction perpendicular towards the origin.
      {kLine, {{1, 1, 0}, {-1, 1, 0}, kZero, kZero}, 2},
      // A segment pointing away from the origin: back to its newest point.
      {kLine, {{1, 1, 0}, {2, 1, 0}, kZero, kZero}, 2},
      // A triangle above the origin (z = 1): its normal towards the origin.
      {kTriangle, {{1, -1, 1}, {-1, -1, 1}, {0, 1, 1}, kZero}, 3},
      // A tetrahedron around the origin encloses it.
      {kTetrahedron, {{0, 0, 1}, {1, 0, -1}, {-1, 1, -1}, {-1, -1, -1}}, 4},
      // A tetrahedron beside the origin falls back to a face.
      {kTetrahedron, {{1, 0, 1}, {2, 1, 1}, {2, -1, 1}, {2, 0, 2}}, 4},
      // nextSimplex dispatches on the size and leaves one point alone.
      {kNext, {{1, 1, 0}, {-1, 1, 0}, kZero, kZero}, 2},
      {kNext, {{1, 2, 3}, kZero, kZero, kZero}, 1},
  };
  const std::vector<StepResult> r = run(cases);

  EXPECT_EQ(r[0].size, 2);
  EXPECT_FALSE(r[0].enclosed);
  EXPECT_EQ(r[0].direction.x, 0.0f);
  EXPECT_LT(r[0].direction.y, 0.0f) << "towards the origin";

  EXPECT_EQ(r[1].size, 1);
  EXPECT_TRUE(same(r[1].direction, float3{-1, -1, 0}));

  EXPECT_EQ(r[2].size, 3);
  EXPECT_LT(r[2].direction.z, 0.0f);
  EXPECT_EQ(r[2].direction.x, 0.0f);

  EXPECT_TRUE(r[3].enclosed);

  EXPECT_FALSE(r[4].enclosed);
  EXPECT_LE(r[4].size, 3);
  EXPECT_GT(dot3(r[4].direction, float3{-1, 0, -1}), 0.0f) << "the search turns back to the origin";

  EXPECT_EQ(r[5].size, r[0].size);
  EXPECT_TRUE(same(r[5].direction, r[0].direction));

  EXPECT_EQ(r[6].size, 1);
  EXPECT_FALSE(r[6].enclosed);
  EXPECT_TRUE(same(r[6].direction, kZero)) << "other sizes change nothing";
}

}  // namespace
