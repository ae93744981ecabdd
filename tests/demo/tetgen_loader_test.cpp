// Reading TetGen meshes and animation frames, including the files that go wrong.

#include <gtest/gtest.h>

#include "temporary_directory.hpp"
#include "utils/tetgen_loader.hpp"

namespace vorx::testing {
namespace {

using utils::animationFramePath;
using utils::loadTetGenFrame;
using utils::loadTetGenMesh;

// Checks the TetGen readers. loadTetGenMesh appends vertices from a .node file and tetrahedra from
// a .ele file, prints a Loading file line per file when verbose and writes errors to stderr.
// loadTetGenFrame overwrites the leading positions from one frame's .node file, whose name
// animationFramePath builds. load() captures both streams around one call, and loadTexts writes
// the two texts into a temporary directory first.
const std::string kNode = "5  3  0  0\n0  0 0 0\n1  1 0 0\n2  0 1 0\n3  0 0 1\n4  1 1 1\n";
// Two tetrahedra numbered from 0, sharing the face (1, 2, 3).
const std::string kEle = "2  4  0\n0  0 1 2 3\n1  1 2 3 4\n";

struct Loaded {
  bool ok = false;
  std::vector<Eigen::Vector3f> positions;
  std::vector<Vector4u> tets;
  std::string out, err;
};

// Capturing starts before the call so that its Loading and error lines land in out and err.
Loaded load(const std::string& node, const std::string& ele, bool verbose = false) {
  Loaded loaded;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  loaded.ok = loadTetGenMesh(node, ele, loaded.positions, loaded.tets, verbose);
  loaded.out = ::testing::internal::GetCapturedStdout();
  loaded.err = ::testing::internal::GetCapturedStderr();
  return loaded;
}

Loaded loadTexts(const std::string& node, const std::string& ele) {
  TemporaryDirectory dir;
  // The directory and its files are removed when this returns, after the load has read them.
  return load(dir.write("m.node", node), dir.write("m.ele", ele));
}

TEST(LoadTetGenMesh, ReadsPositionsAndTetrahedraInLineOrder) {
  const Loaded plain = loadTexts(kNode, kEle);
  ASSERT_TRUE(plain.ok) << plain.err;
  ASSERT_EQ(plain.positions.size(), 5u);
  EXPECT_EQ(plain.positions[4], Eigen::Vector3f(1, 1, 1));
  ASSERT_EQ(plain.tets.size(), 2u);
  EXPECT_EQ(plain.tets[1], Vector4u(1, 2, 3, 4));
}

struct Variant {
  const char* name;
  std::string node;
  std::string ele;
};

std::ostream& operator<<(std::ostream& out, const Variant& v) { return out << v.name; }

class SameMeshAs : public ::testing::TestWithParam<Variant> {};

TEST_P(SameMeshAs, ThePlainFiles) {
  const Loaded plain = loadTexts(kNode, kEle);
  const Loaded variant = loadTexts(GetParam().node, GetParam().ele);
  ASSERT_TRUE(variant.ok) << variant.err;
  EXPECT_EQ(variant.positions, plain.positions);
  EXPECT_EQ(variant.tets, plain.tets);
}

// Each variant must give the plain mesh. Attribute and marker columns are ignored, and headers are
// cut to the count. Leading ids such as 9, 3, 7 give way to line order. CRLF endings, tabs, 1e0,
// +1, -0, 1. and trailing comment or blank lines all read alike.
INSTANTIATE_TEST_SUITE_P(
    Files, SameMeshAs,
    ::testing::Values(
        Variant{"attributes_and_markers",
                "5 3 1 1\n0 0 0 0 7.5 1\n1 1 0 0 7.5 1\n2 0 1 0 7.5 0\n3 0 0 1 7.5 1\n4 1 1 1 7.5 1\n",
                "2 4 1\n0 0 1 2 3 -3\n1 1 2 3 4 2\n"},
        Variant{"short_headers", "5\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n4 1 1 1\n", "2\n0 0 1 2 3\n1 1 2 3 4\n"},
        Variant{"odd_numbering", "5 3 0 0\n9 0 0 0\n3 1 0 0\n7 0 1 0\n1 0 0 1\n2 1 1 1\n",
                "2 4 0\n10 0 1 2 3\n20 1 2 3 4\n"},
        Variant{"other_notations_and_trailing_lines",
                "5 3 0 0\r\n0\t0 0 0\r\n1 1e0 0.0 -0\r\n2 0 +1 0\r\n3 0 0 1.\r\n4 1 1 1\r\n# made by hand\n",
                "2 4 0\n0 0 1 2 3\n1 1 2 3 4\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTetGenMesh, MissingFilesSayWhichAndLeaveTheArrays) {
  TemporaryDirectory dir;
  const std::string node = dir.write("m.node", kNode);
  const Loaded noNode = load(dir.path("missing.node"), dir.path("m.ele"), true);
  EXPECT_FALSE(noNode.ok);
  EXPECT_TRUE(noNode.positions.empty());
  // The error line names the path exactly as given, followed by a newline.
  EXPECT_EQ(noNode.err, "Can't open file: " + dir.path("missing.node") + "\n");
  EXPECT_EQ(noNode.out, "Loading file: " + dir.path("missing.node") + "\n");

  const Loaded noEle = load(node, dir.path("missing.ele"), true);
  EXPECT_FALSE(noEle.ok);
  // A missing .ele leaves the five vertices already appended, unlike the rejection below, which
  // clears both arrays.
  EXPECT_EQ(noEle.positions.size(), 5u) << "the vertices read before stay";
  EXPECT_TRUE(noEle.tets.empty());
  EXPECT_EQ(noEle.out, "Loading file: " + node + "\nLoading file: " + dir.path("missing.ele") + "\n");
}

TEST(LoadTetGenMesh, RefusesAFileNumberedFromOneAndNamesIt) {
  TemporaryDirectory dir;
  // Indices 1 to 5 against five vertices numbered 0 to 4 mark a one-based file.
  const std::string ele = dir.write("one_based.ele", "2 4 0\n1 1 2 3 4\n2 2 3 4 5\n");
  const Loaded loaded = load(dir.write("m.node", kNode), ele);
  EXPECT_FALSE(loaded.ok);
  EXPECT_TRUE(loaded.positions.empty()) << "nothing of a rejected mesh is kept";
  EXPECT_TRUE(loaded.tets.empty());
  EXPECT_NE(loaded.err.find(ele), std::string::npos) << loaded.err;
  EXPECT_NE(loaded.err.find("numbered from 1"), std::string::npos) << loaded.err;
}

TEST(LoadTetGenMesh, StopsAtTheEndOfAFileShorterThanItsHeader) {
  // The header announces nine vertices but only two lines follow; below, a header claiming a
  // billion tetrahedra over one line must fail too.
  const Loaded shortNode = loadTexts("9 3 0 0\n0 0 0 0\n1 1 0 0\n", kEle);
  EXPECT_FALSE(shortNode.ok);
  EXPECT_TRUE(shortNode.positions.empty());
  EXPECT_NE(shortNode.err.find("announces 9"), std::string::npos) << shortNode.err;
  const Loaded shortEle = loadTexts(kNode, "1000000000 4 0\n0 0 1 2 3\n");
  EXPECT_FALSE(shortEle.ok);
}

TEST(LoadTetGenMesh, AMalformedValueReadsAsZeroForTheRestOfItsLineOnly) {
  // The bad token leaves y and z of vertex 1 at 0, while vertex 2's line reads normally; the .ele
  // repeats vertex 2 and still loads.
  const Loaded loaded = loadTexts("3 3 0 0\n0 1 2 3\n1 4 oops 6\n2 7 8 9\n", "1 4 0\n0 0 1 2 2\n");
  ASSERT_TRUE(loaded.ok) << loaded.err;
  EXPECT_EQ(loaded.positions[1], Eigen::Vector3f(4, 0, 0));
  EXPECT_EQ(loaded.positions[2], Eigen::Vector3f(7, 8, 9));
}

TEST(LoadTetGenMesh, ASecondCallAppends) {
  TemporaryDirectory dir;
  const std::string node = dir.write("m.node", kNode);
  const std::string ele = dir.write("m.ele", kEle);
  std::vector<Eigen::Vector3f> positions;
  std::vector<Vector4u> tets;
  ASSERT_TRUE(loadTetGenMesh(node, ele, positions, tets, false));
  ASSERT_TRUE(loadTetGenMesh(node, ele, positions, tets, false));
  EXPECT_EQ(positions.size(), 10u);
  ASSERT_EQ(tets.size(), 4u);
  // The fourth tetrahedron keeps the file's indices, so it points at the first copy's vertices,
  // not the five appended after them.
  EXPECT_EQ(tets[3], Vector4u(1, 2, 3, 4)) << "indices are not offset";
}

TEST(AnimationFrames, PathsKeepTheFolderVerbatimAndCountFromOne) {
  // A trailing slash gets a second one, and index 0 names frame 00001, as 169 names 00170.
  EXPECT_EQ(animationFramePath("assets/animations/giraffes/", 'A', 0), "assets/animations/giraffes//A00001.node");
  EXPECT_EQ(animationFramePath("assets/animations/giraffes", 'B', 169), "assets/animations/giraffes/B00170.node");
  // 123455 + 1 = 123456 needs six digits; the padding widens rather than cutting.
  EXPECT_EQ(animationFramePath("f", 'A', 123455), "f/A123456.node");
}

TEST(LoadTetGenFrame, OverwritesLeadingPositionsOrChangesNothing) {
  TemporaryDirectory dir;
  const std::vector<Eigen::Vector3f> before(4, Eigen::Vector3f(9, 9, 9));

  std::vector<Eigen::Vector3f> positions = before;
  // Two vertices overwrite positions 0 and 1; positions 2 and 3 and the size stay as they were.
  EXPECT_TRUE(loadTetGenFrame(dir.write("two.node", "2 3 0 0\n0 1 1 1\n1 2 2 2\n"), positions));
  EXPECT_EQ(positions[1], Eigen::Vector3f(2, 2, 2));
  EXPECT_EQ(positions[2], Eigen::Vector3f(9, 9, 9));
  EXPECT_EQ(positions.size(), 4u);

  // Refused: a missing file, six vertices for a mesh of four, and a header of three over one line.
  const std::pair<const char*, std::string> refused[] = {
      {"missing", dir.path("missing.node")},
      {"more vertices than the mesh", dir.write("six.node", "6 3 0 0\n0 1 1 1\n1 1 1 1\n2 1 1 1\n3 1 1 1\n4 1 1 1\n5 1 1 1\n")},
      {"shorter than its header", dir.write("short.node", "3 3 0 0\n0 1 1 1\n")}};
  for (const auto& [why, path] : refused) {
    positions = before;
    EXPECT_FALSE(loadTetGenFrame(path, positions)) << why;
    // A refused frame leaves every position unchanged, including those it could have read.
    EXPECT_EQ(positions, before) << why;
  }
}

}  // namespace
}  // namespace vorx::testing
