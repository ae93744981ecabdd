#pragma once
/// @file
/// quorvel's public interface: finds the intersecting tetrahedra of two
/// tetrahedral meshes, frame after frame, on an NVIDIA GPU or on the host's
/// cores (the CPU backend).
///
/// A mesh crosses this interface as raw arrays owned by the caller: three
/// floats per vertex and four unsigned 32-bit zero-based vertex indices per
/// tetrahedron. Results come back as one int per tetrahedron: the index of a
/// tetrahedron of the other mesh it intersects, or -1 for none.

#include <Eigen/Core>
#include <vector>

namespace vorx {

/// Four zero-based vertex indices of one tetrahedron.
using Vector4u = Eigen::Matrix<unsigned int, 4, 1>;

/// The result record of one object pair, owned by a Callback. The facade
/// sizes the vectors when the callback is registered and overwrites them with
/// every detection that runs the pair.
struct CollisionData {
  /// The vertex of a tetrahedron found inside the other tetrahedron by the
  /// barycentric test, with its barycentric coordinates.
  struct BarycentricData {
    int vertex;      ///< local vertex number 0..3, or -1 for none
    float bary[4];   ///< barycentric coordinates of that vertex
  };

  std::vector<int> indicesCollisionA;  ///< per tetrahedron of the first object: partner or -1
  std::vector<int> indicesCollisionB;  ///< per tetrahedron of the second object: partner or -1
  std::vector<BarycentricData> barycentricA;
  std::vector<BarycentricData> barycentricB;

  ~CollisionData();
};

/// Names a pair of objects (by the ids the facade assigned) and receives their
/// results. The caller derives from it, implements invoke(), owns the object
/// and keeps it alive while the facade uses it; the library never calls invoke().
struct Callback {
  Callback(int idA, int idB);
  virtual ~Callback();
  virtual void invoke() = 0;

  int idA;
  int idB;
  CollisionData collisionData;
};

}  // namespace vorx

namespace vorx::ground_truth {

/// Exact host tests that serve as ground truth for the GPU methods.
/// Single-threaded; each member works on its arguments alone.
class CollisionDetectionTetrahedron {
 public:
  /// Tests every pair of tetrahedra of A and B whose axis-aligned boxes
  /// overlap with the test of `overlapIndex` (0 SAT, 2 GJK, 3 MPR, 4 GJK-EPA,
  /// 5 MPR penetration, 8 SAT without edge axes; libccd runs 2 to 5). Fills
  /// collidingA with a partner in B per tetrahedron of A (the last in index
  /// order) or -1, and collidingB likewise. Prints "Overlap Test: <name>".
  /// Throws std::invalid_argument for an unknown index or a vertex index out
  /// of range, before either list is touched.
  void checkCollisionGPR(const std::vector<Eigen::Vector3f>& verticesA, const std::vector<Vector4u>& tetsA,
                         const std::vector<Eigen::Vector3f>& verticesB, const std::vector<Vector4u>& tetsB,
                         std::vector<int>& collidingA, std::vector<int>& collidingB, int overlapIndex);

  /// For every tetrahedron of A, a tetrahedron of B that strictly contains one
  /// of its vertices (the last found), else the entry keeps its value; result
  /// is grown to A's size with -1. Throws std::invalid_argument for a vertex
  /// index out of range.
  void checkCollisionBary(const std::vector<Eigen::Vector3f>& verticesA, const std::vector<Vector4u>& tetsA,
                          const std::vector<Eigen::Vector3f>& verticesB, const std::vector<Vector4u>& tetsB,
                          std::vector<int>& result);

  /// Barycentric weights of p in the tetrahedron (a, b, c, d), in that order.
  void calculateBaryTet(const Eigen::Vector3f& p, const Eigen::Vector3f& a, const Eigen::Vector3f& b,
                        const Eigen::Vector3f& c, const Eigen::Vector3f& d, Eigen::Vector4f& bary);
};

}  // namespace vorx::ground_truth
