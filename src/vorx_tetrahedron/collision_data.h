#pragma once
/// @file
/// The result records that cross quorvel's interface. Free of Eigen and of
/// the facade, so that device code can name them without pulling either in.

#include <vector>

namespace vorx {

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
