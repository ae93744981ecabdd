#pragma once
// The tetrahedron-tetrahedron overlap test of Ganovelli, Ponchio and Rocchini
// ("Fast tetrahedron-tetrahedron overlap algorithm", Journal of Graphics
// Tools, 2002): an independent exact test, without tolerance, to check the
// separating-axis test against.

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace vorx::ground_truth {

/// True when the two tetrahedra (rows: vertices) overlap. Any vertex order and
/// orientation; safe to call from several threads at once.
bool tet_a_tet(float V_1[4][3], float V_2[4][3]);

/// The working storage of one tet_a_tet call and the steps that share it.
/// The algorithm expects negatively oriented tetrahedra; the constructor puts
/// both into canonical order with that orientation.
class TetATet {
 public:
  TetATet(const float V_1[4][3], const float V_2[4][3]);

  bool overlap();

  /// Plane values of the second tetrahedron's vertices for the current face of
  /// the first (into coord), mask bit i set where vertex i is strictly
  /// outside; true when all four are (the face separates).
  bool FaceA_1(float* coord, int& mask);
  /// True when all vertices of the first tetrahedron are strictly outside the
  /// current face of the second.
  bool FaceB_1();
  /// True when the edge shared by faces f0 and f1 of the first tetrahedron
  /// does not separate.
  bool EdgeA(const int& f0, const int& f1);

 private:
  Eigen::Vector3f P[4];        // the first tetrahedron
  Eigen::Vector3f Q[4];        // the second tetrahedron
  Eigen::Vector3f P_V1[4];     // Q[i] - P[0]
  Eigen::Vector3f P_V2[4];     // P[i] - Q[0]
  Eigen::Vector3f e_v1[5];     // edges of the first tetrahedron
  Eigen::Vector3f e_v2[5];     // edges of the second tetrahedron
  int masks[4] = {0, 0, 0, 0};
  float Coord_1[4][4] = {};
  Eigen::Vector3f n;           // the current face normal
};

}  // namespace vorx::ground_truth
