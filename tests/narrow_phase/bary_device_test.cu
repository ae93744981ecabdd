// Barycentric, box and index tests, run in kernels on the device.

#include <gtest/gtest.h>

#include <vector>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/narrow_phase/bary_core.cuh"

namespace {

namespace np = vorx::narrow_phase;

struct PairQuery {
  uint4 tetA;
  uint4 tetB;
};

struct PairAnswer {
  int inside;
  int vertex;
  float bary[4];
  int boxes;
  int neighbors;
};

__global__ void kQueryPairs(const float4* vertices, const PairQuery* queries, unsigned int n, PairAnswer* answers) {
  const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= n) return;
  PairAnswer answer{0, -1, {0, 0, 0, 0}, 0, 0};
  answer.inside = np::vertexInside(vertices, queries[i].tetA, vertices, queries[i].tetB, &answer.vertex, answer.bary);
  float3 a[4];
  float3 b[4];
  vorx::gatherTetrahedron(vertices, queries[i].tetA, a);
  vorx::gatherTetrahedron(vertices, queries[i].tetB, b);
  answer.boxes = np::boxesOverlap(a, b);
  answer.neighbors = np::isNeighborTetrahedron(queries[i].tetA, queries[i].tetB);
  answers[i] = answer;
}

std::vector<PairAnswer> query(const std::vector<float4>& vertices, const std::vector<PairQuery>& queries) {
  const auto d_vertices = vorx::DeviceBuffer<float4>::allocate(vertices.size());
  const auto d_queries = vorx::DeviceBuffer<PairQuery>::allocate(queries.size());
  const auto d_answers = vorx::DeviceBuffer<PairAnswer>::allocate(queries.size());
  cudaMemcpy(d_vertices.get(), vertices.data(), d_vertices.bytes(), cudaMemcpyHostToDevice);
  cudaMemcpy(d_queries.get(), queries.data(), d_queries.bytes(), cudaMemcpyHostToDevice);
  const auto n = static_cast<unsigned int>(queries.size());
  vorx::device::launch<kQueryPairs>(dim3((n + 63) / 64), dim3(64), d_vertices.get(), d_queries.get(), n,
                                    d_answers.get());
  std::vector<PairAnswer> answers(queries.size());
  cudaMemcpy(answers.data(), d_answers.get(), d_answers.bytes(), cudaMemcpyDeviceToHost);
  return answers;
}

// Vertices: 0-3 the unit tetrahedron, 4-7 a small one inside it, 8-11 a large
// one around it, 12-15 one crossing it edge through edge, 16-19 one whose box
// touches the unit tetrahedron's box in the plane x = 1.
const std::vector<float4> kVertices = {
    {0, 0, 0, 1},          {1, 0, 0, 1},        {0, 1, 0, 1},         {0, 0, 1, 1},
    {0.1f, 0.1f, 0.1f, 1}, {0.3f, 0.1f, 0.1f, 1}, {0.1f, 0.3f, 0.1f, 1}, {0.1f, 0.1f, 0.3f, 1},
    {-1, -1, -1, 1},       {3, -1, -1, 1},      {-1, 3, -1, 1},       {-1, -1, 3, 1},
    {0.3f, -1, 0.3f, 1},   {0.3f, 2, 0.3f, 1},  {0.2f, 0.5f, 2, 1},   {0.25f, 0.5f, 2.2f, 1},
    {1, 2, 2, 1},          {2, 2, 2, 1},        {2, 3, 2, 1},         {2, 2, 3, 1},
};

TEST(BarycentricOnDevice, ContainmentIsOneSidedAndStrict) {
  const std::vector<PairAnswer> answers = query(kVertices, {{{4, 5, 6, 7}, {0, 1, 2, 3}},
                                                            {{0, 1, 2, 3}, {4, 5, 6, 7}},
                                                            {{0, 1, 2, 3}, {8, 9, 10, 11}},
                                                            {{12, 13, 14, 15}, {0, 1, 2, 3}},
                                                            {{0, 1, 2, 3}, {0, 1, 2, 3}}});
  EXPECT_TRUE(answers[0].inside) << "small inside unit";
  EXPECT_EQ(answers[0].vertex, 0);
  EXPECT_NEAR(answers[0].bary[0], 0.7f, 1e-6f);
  EXPECT_NEAR(answers[0].bary[1], 0.1f, 1e-6f);
  EXPECT_FALSE(answers[1].inside) << "the test is one-sided";
  EXPECT_TRUE(answers[2].inside) << "unit inside large";
  EXPECT_FALSE(answers[3].inside) << "edges crossing, no vertex inside";
  EXPECT_FALSE(answers[4].inside) << "a vertex on the boundary is not inside";
}

TEST(BoxesAndNeighboursOnDevice, ClosedBoxesAndSharedFaces) {
  const std::vector<PairAnswer> answers = query(kVertices, {{{0, 1, 2, 3}, {16, 17, 18, 19}},
                                                            {{4, 5, 6, 7}, {16, 17, 18, 19}},
                                                            {{0, 1, 2, 3}, {3, 2, 1, 9}},
                                                            {{0, 1, 2, 3}, {0, 1, 7, 8}},
                                                            {{0, 1, 2, 3}, {0, 1, 2, 3}}});
  EXPECT_FALSE(answers[0].boxes) << "y ranges are apart";
  EXPECT_FALSE(answers[1].boxes);
  EXPECT_TRUE(answers[2].neighbors) << "three shared vertices";
  EXPECT_FALSE(answers[3].neighbors) << "an edge only";
  EXPECT_TRUE(answers[4].neighbors) << "itself";
  EXPECT_TRUE(answers[4].boxes);
}

TEST(BoxesOnDevice, TouchingBoxesOverlap) {
  const std::vector<float4> vertices = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                        {1, 0, 0, 1}, {2, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}};
  const std::vector<PairAnswer> answers = query(vertices, {{{0, 1, 2, 3}, {4, 5, 6, 7}}});
  EXPECT_TRUE(answers[0].boxes);
}

}  // namespace
