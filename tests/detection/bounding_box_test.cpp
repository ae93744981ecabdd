// Boxes, extents and their histogram on the device against host arithmetic.

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <sstream>

#include "tetgen_mesh.hpp"
#include "vorx_tetrahedron/bounding/bounding_box.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"

namespace vorx::testing {
namespace {

/// A collision object holding `mesh`, positions uploaded.
struct DeviceMesh {
  // Sets the object id before allocating, then uploads the flattened tetrahedron indices and the
  // positions, padded to four floats per vertex with w = 1; for example, 8 vertices become 32
  // floats.
  explicit DeviceMesh(const TetMesh& mesh, int id = 0) {
    object.m_data.objectId = id;
    std::vector<unsigned int> indices = flatIndices(mesh);
    object.malloc(static_cast<uint32_t>(mesh.vertices.size()), static_cast<uint32_t>(mesh.tets.size()));
    object.memcpyIndices(indices.data());
    std::vector<float> padded;
    for (const auto& v : mesh.vertices) padded.insert(padded.end(), {v.x(), v.y(), v.z(), 1.0f});
    object.memcpyPositions(padded.data());
  }
  CollObjCuda object;
};

// Starts as an inverted box (lo at +FLT_MAX, hi at -FLT_MAX) so the first tetrahedron replaces
// both corners; a mesh with no tetrahedra keeps lo above hi. The extents start inverted in the
// same way.
struct HostBounds {
  Eigen::Vector3f lo = Eigen::Vector3f::Constant(FLT_MAX);
  Eigen::Vector3f hi = Eigen::Vector3f::Constant(-FLT_MAX);
  float minExtent = FLT_MAX;
  float maxExtent = -FLT_MAX;
};

// Builds the reference only from vertices that some tetrahedron uses: each tetrahedron's own box
// is merged into the total. Its extent is the longest side of that box; for vertices (0,0,0),
// (2,0,0), (0,1,0) and (0,0,1) the sides are 2, 1 and 1, so the extent is 2.
HostBounds hostBounds(const TetMesh& mesh) {
  HostBounds b;
  for (const auto& t : mesh.tets) {
    Eigen::Vector3f lo = mesh.vertices[t[0]];
    Eigen::Vector3f hi = lo;
    for (int k = 1; k < 4; ++k) {
      lo = lo.cwiseMin(mesh.vertices[t[k]]);
      hi = hi.cwiseMax(mesh.vertices[t[k]]);
    }
    b.lo = b.lo.cwiseMin(lo);
    b.hi = b.hi.cwiseMax(hi);
    const float extent = (hi - lo).maxCoeff();
    b.minExtent = std::min(b.minExtent, extent);
    b.maxExtent = std::max(b.maxExtent, extent);
  }
  return b;
}

// The mesh is taken by value, so the caller's copy is untouched. The fixed seed makes every run
// move the vertices the same way.
TetMesh jittered(TetMesh mesh, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  // Each coordinate moves by at most 0.3 × 1/40 = 0.0075, which keeps coordinates off the regular
  // lattice.
  const float cell = 1.0f / 40.0f;
  for (auto& v : mesh.vertices) v += Eigen::Vector3f(jitter(random), jitter(random), jitter(random)) * cell;
  return mesh;
}

// Uses exact equality: a minimum or maximum only selects one of the input floats, so the device
// must return the same values bit for bit.
void expectBox(const float3& lo, const float3& hi, const HostBounds& expected) {
  EXPECT_EQ(lo.x, expected.lo.x());
  EXPECT_EQ(lo.y, expected.lo.y());
  EXPECT_EQ(lo.z, expected.lo.z());
  EXPECT_EQ(hi.x, expected.hi.x());
  EXPECT_EQ(hi.y, expected.hi.y());
  EXPECT_EQ(hi.z, expected.hi.z());
}

class BoxAndExtents : public ::testing::TestWithParam<int> {};

// 1, 600 and 303,918 tetrahedra: one block, several blocks, and more than
// 512 blocks (a second reduction pass).
TEST_P(BoxAndExtents, MatchTheHostForAnyCount) {
  const TetMesh full = jittered(boxGrid(37), 3);
  TetMesh mesh = full;
  // Only the tetrahedra are cut; all vertices stay uploaded. With one tetrahedron kept, a box over
  // every vertex would be larger than the expected box, so the device must bound by tetrahedra.
  mesh.tets.resize(std::min<std::size_t>(GetParam(), full.tets.size()));
  DeviceMesh device(mesh);
  const HostBounds expected = hostBounds(mesh);

  // Fills minBox and maxBox along with minAxis and maxAxis, the smallest and largest
  // per-tetrahedron extents.
  device.object.computeBBoxAndAxis();
  expectBox(device.object.minBox, device.object.maxBox, expected);
  EXPECT_EQ(device.object.minAxis, expected.minExtent);
  EXPECT_EQ(device.object.maxAxis, expected.maxExtent);

  ::testing::internal::CaptureStdout();
  // Recomputes only the box. Anything printed by this call and the next is captured and discarded.
  device.object.computeBBox();
  expectBox(device.object.minBox, device.object.maxBox, expected);
  // The free function returns both corners as indexable triples; only two coordinates are
  // spot-checked.
  const auto [lo, hi] = TestCollisionDetectionCuda().computeBBox(&device.object);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(lo[0], expected.lo.x());
  EXPECT_EQ(hi[2], expected.hi.z());
}

// Names each instance after its count, for example tetrahedra_600.
INSTANTIATE_TEST_SUITE_P(Counts, BoxAndExtents, ::testing::Values(1, 600, 303918),
                         [](const auto& info) { return "tetrahedra_" + std::to_string(info.param); });

TEST(BoxOfVertices, CoversEveryVertexAndPrintsBothCorners) {
  const TetMesh mesh = jittered(boxGrid(6), 5);
  DeviceMesh device(mesh);
  ::testing::internal::CaptureStdout();
  // Parses the two printed corners, lower corner first, then upper.
  device.object.computeBBoxFast();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const HostBounds expected = hostBounds(mesh);  // every vertex is used by a tetrahedron
  expectBox(device.object.minBox, device.object.maxBox, expected);
  std::istringstream lines(printed);
  float x, y, z;
  lines >> x >> y >> z;  // six significant digits
  // The tolerance covers rounding to six significant digits. For coordinates near 1, the printed
  // value is off by at most about 5e-6.
  EXPECT_NEAR(x, expected.lo.x(), 1e-5f);
  lines >> x >> y >> z;
  EXPECT_NEAR(z, expected.hi.z(), 1e-5f);
}

TEST(BoxAndExtents, EmptyObjectHasAnEmptyBox) {
  // With no tetrahedra nothing is merged, so the box stays inverted along x.
  DeviceMesh device(TetMesh{});
  device.object.computeBBoxAndAxis();
  EXPECT_GT(device.object.minBox.x, device.object.maxBox.x);
}

/// Four tetrahedra whose extents are 1, 2, 2.001 and 2^30 times the smallest.
TetMesh scaledTetrahedra() {
  TetMesh mesh;
  // Each tetrahedron is a corner with legs of length factor, so its extent is exactly factor. base
  // is 0, 4, 8 and 12 in turn.
  for (float factor : {1.0f, 2.0f, 2.001f, 1073741824.0f}) {
    const unsigned base = static_cast<unsigned>(mesh.vertices.size());
    mesh.vertices.push_back(Eigen::Vector3f(0, 0, 0));
    mesh.vertices.push_back(Eigen::Vector3f(factor, 0, 0));
    mesh.vertices.push_back(Eigen::Vector3f(0, factor, 0));
    mesh.vertices.push_back(Eigen::Vector3f(0, 0, factor));
    mesh.tets.emplace_back(base, base + 1, base + 2, base + 3);
  }
  return mesh;
}

// Collects, in print order, the integer after every "elements: " on a line. The 10 skipped
// characters are that marker's length.
std::vector<int> printedHistogram(const std::string& printed) {
  std::vector<int> counts;
  std::istringstream lines(printed);
  std::string line;
  while (std::getline(lines, line)) {
    const auto at = line.find("elements: ");
    if (at != std::string::npos) counts.push_back(std::stoi(line.substr(at + 10)));
  }
  return counts;
}

TEST(ExtentHistogram, DoublingBinsFromTheSmallestExtent) {
  DeviceMesh device(scaledTetrahedra());
  // Runs first, as in each histogram test here, so the minimum extent (1) and maximum extent
  // (2^30) exist before binning.
  device.object.computeBBoxAndAxis();
  ::testing::internal::CaptureStdout();
  device.object.computeAxisAndHistogram();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::vector<int> expected(20, 0);
  expected[0] = 2;   // the smallest and one exactly twice as long
  expected[1] = 1;   // slightly longer than twice
  expected[19] = 1;  // capped
  EXPECT_EQ(printedHistogram(printed), expected);
  EXPECT_NE(printed.find("index: 0\t elements: 2\n"), std::string::npos);
  // Checks the printed extent range; 2^30 prints in six significant digits as 1.07374e+09.
  EXPECT_NE(printed.find("min: 1\nmax: 1.07374e+09\n"), std::string::npos);
}

TEST(ExtentHistogram, EqualSizesAllLandInBinZeroAndTheSharedMemoryVariantAgrees) {
  // Every tetrahedron of this grid has the same extent (1/8, checked below), so the whole count
  // falls into bin 0.
  const TetMesh mesh = boxGrid(8);
  DeviceMesh device(mesh);
  device.object.computeBBoxAndAxis();
  ::testing::internal::CaptureStdout();
  device.object.computeAxisAndHistogram();
  const std::vector<int> counts = printedHistogram(::testing::internal::GetCapturedStdout());
  ASSERT_EQ(counts.size(), 20u);
  EXPECT_EQ(counts[0], static_cast<int>(mesh.tets.size()));

  int* d_hist = nullptr;
  cudaMalloc(reinterpret_cast<void**>(&d_hist), 20 * sizeof(int));
  // The device array is zeroed before the launch. Its 20 counts must then equal the printed
  // histogram.
  cudaMemset(d_hist, 0, 20 * sizeof(int));
  cuda::launchComputeHistogramFast(&device.object, d_hist);
  std::vector<int> fast(20);
  cudaMemcpy(fast.data(), d_hist, 20 * sizeof(int), cudaMemcpyDeviceToHost);
  cudaFree(d_hist);
  EXPECT_EQ(fast, counts);

  // Writes one extent per tetrahedron into object.axes.
  cuda::launchComputeAxis(&device.object);
  std::vector<float> axes(mesh.tets.size());
  cudaMemcpy(axes.data(), device.object.axes, axes.size() * sizeof(float), cudaMemcpyDeviceToHost);
  for (float axis : axes) EXPECT_FLOAT_EQ(axis, 1.0f / 8.0f);
}

// Copies the single-cell grid shifted by corner. The tests below use it as a unit cube from corner
// to corner + 1.
TetMesh cubeAt(const Eigen::Vector3f& corner) {
  TetMesh mesh = boxGrid(1);
  for (auto& v : mesh.vertices) v += corner;
  return mesh;
}

TEST(Intersection, TouchingBoxesOverlapWithZeroThickness) {
  DeviceMesh a(cubeAt({0, 0, 0}), 0);
  DeviceMesh b(cubeAt({1, 0.5f, 0}), 1);
  // Stores its results in wrapper_cuda state. objBBoxOverlap, getBBoxOverlap and
  // bbIntersectionMin/Max[0] then read that state.
  wrapper_cuda::computeBBox(&a.object, &b.object);
  EXPECT_TRUE(wrapper_cuda::objBBoxOverlap());
  EXPECT_EQ(wrapper_cuda::getBBoxOverlap(), 0.0f);
  // The x intervals [0,1] and [1,2] share only x = 1. Touching therefore counts as overlap, with
  // zero thickness.
  EXPECT_EQ(wrapper_cuda::bbIntersectionMin[0].x, 1.0f);
  EXPECT_EQ(wrapper_cuda::bbIntersectionMax[0].x, 1.0f);
  EXPECT_EQ(wrapper_cuda::bbIntersectionMin[0].y, 0.5f);
}

TEST(Intersection, SeparatedAlongYOnlyOverlapsInXButNotAsBoxes) {
  DeviceMesh a(cubeAt({0, 0, 0}), 0);
  DeviceMesh b(cubeAt({0.25f, 3, 0}), 1);
  wrapper_cuda::computeBBox(&a.object, &b.object);
  EXPECT_FALSE(wrapper_cuda::objBBoxOverlap());
  // x spans [0,1] and [0.25,1.25], giving a shared width of 0.75, which is reported even though
  // the y intervals are apart.
  EXPECT_EQ(wrapper_cuda::getBBoxOverlap(), 0.75f);

  float3 lo{};
  float3 hi{};
  ::testing::internal::CaptureStdout();
  cuda::computeBBIntersection(&a.object, &b.object, &lo, &hi);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(lo.x, 0.25f);
  EXPECT_EQ(hi.x, 1.0f);
  // y spans [0,1] and [3,4], so the intersection is inverted: lo.y = 3 lies above hi.y = 1.
  EXPECT_GT(lo.y, hi.y);
}

// The box kernels' shared arrays hold 512 threads' partials and reduce them
// as a binary tree: a block size they cannot take is refused before any
// launch, and one they can take gives the same box.
TEST(BoundingBoxBlockSize, LaunchesTheKernelsCannotTakeAreRefused) {
  const TetMesh mesh = jittered(boxGrid(10), 3);  // 6,000 tetrahedra: 12 partial boxes at 512
  DeviceMesh device(mesh);
  CollObjCuda& object = device.object;
  const HostBounds expected = hostBounds(mesh);
  for (const int size : {1024, 384, 0, -512, 256}) {  // 256 would need 24 partials
    // BLOCK_BB is overwritten in every iteration and ends at 256; the check after the loop sets
    // 512 again.
    object.BLOCK_BB = size;
    EXPECT_THROW(object.computeBBoxAndAxis(), std::invalid_argument) << size;
    EXPECT_THROW(object.computeAxisAndHistogram(), std::invalid_argument) << size;
  }
  DeviceMesh small(boxGrid(2));  // 48 tetrahedra: one block of 64 covers them
  // A size below 512 is accepted here, where a single block covers the whole object.
  small.object.BLOCK_BB = 64;
  small.object.computeBBoxAndAxis();
  EXPECT_EQ(small.object.maxBox.x, hostBounds(boxGrid(2)).hi.x());
  object.BLOCK_BB = 512;
  object.computeBBoxAndAxis();
  EXPECT_EQ(object.minBox.x, expected.lo.x());
  EXPECT_EQ(object.maxAxis, expected.maxExtent);
}

}  // namespace
}  // namespace vorx::testing
