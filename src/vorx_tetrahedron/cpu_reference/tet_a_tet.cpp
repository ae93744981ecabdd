/*
 * An exact, tolerance-free overlap test on two canonically ordered tetrahedra P and Q. overlap
 * first tests the faces of P against Q's vertices. Each face's plane values and outside masks go
 * into Coord_1 and masks, which EdgeA then reads to test the edges P's faces share. After that it
 * tests the faces of Q against P's vertices, and returns false as soon as any plane or edge
 * separates. A face must be computed before any EdgeA call that uses it. tet_a_tet runs overlap
 * first and passes only positive results on to the SAT.
 */
#include "vorx_tetrahedron/cpu_reference/tet_a_tet.hpp"

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::ground_truth {

namespace {

/// Copies the rows of V in canonical order, negatively oriented.
void canonicalRows(const float V[4][3], Eigen::Vector3f* out) {
  const narrow_phase::TetVertices vertices{{make_float3(V[0][0], V[0][1], V[0][2]),
                                            make_float3(V[1][0], V[1][1], V[1][2]),
                                            make_float3(V[2][0], V[2][1], V[2][2]),
                                            make_float3(V[3][0], V[3][1], V[3][2])}};
  // positive=false gives the negative orientation, for which a positive plane value means outside.
  const narrow_phase::TetVertices ordered = narrow_phase::canonicalOrder(vertices, /*positive=*/false);
  for (int i = 0; i < 4; ++i) out[i] = Eigen::Vector3f(ordered.v[i].x, ordered.v[i].y, ordered.v[i].z);
}

}  // namespace

TetATet::TetATet(const float V_1[4][3], const float V_2[4][3]) {
  canonicalRows(V_1, P);
  canonicalRows(V_2, Q);
}

bool TetATet::FaceA_1(float* coord, int& mask) {
  mask = 0;
  for (int i = 0; i < 4; ++i) {
    // The value is (Q[i] - P[0])·n. This holds only for the faces through P[0], which is why face
    // 3 is computed separately in overlap.
    coord[i] = P_V1[i].dot(n);
    if (coord[i] > 0.0f) mask |= 1 << i;
  }
  // 15 has all four mask bits set: every vertex of Q is outside this face.
  return mask == 15;
}

bool TetATet::FaceB_1() {
  for (int i = 0; i < 4; ++i) {
    // Written as !(x > 0), so a zero or NaN value counts as not outside and ends the check.
    if (!(P_V2[i].dot(n) > 0.0f)) return false;
  }
  return true;
}

bool TetATet::EdgeA(const int& f0, const int& f1) {
  const float* c0 = Coord_1[f0];
  const float* c1 = Coord_1[f1];
  int m0 = masks[f0];
  int m1 = masks[f1];
  // If some vertex of Q is outside neither face, its bit is clear in both masks, and this edge
  // cannot separate.
  if ((m0 | m1) != 15) return true;
  m0 &= (m0 ^ m1);
  m1 &= (m0 ^ m1);
  static constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : kPairs) {
    const int i = pair[0];
    const int j = pair[1];
    const float D = c0[j] * c1[i] - c0[i] * c1[j];
    // For a vertex i outside face f0 and a vertex j outside face f1, the sign of D decides between
    // the two pairings. Finding no matching pair means the edge separates.
    if ((m0 & (1 << i)) && (m1 & (1 << j)) && D > 0.0f) return true;
    if ((m0 & (1 << j)) && (m1 & (1 << i)) && D < 0.0f) return true;
  }
  return false;
}

bool TetATet::overlap() {
  // Q relative to P[0] serves faces 0, 1 and 2, which all pass through P[0].
  for (int i = 0; i < 4; ++i) P_V1[i] = Q[i] - P[0];
  e_v1[0] = P[1] - P[0];
  e_v1[1] = P[2] - P[0];

  n = e_v1[0].cross(e_v1[1]);
  if (FaceA_1(Coord_1[0], masks[0])) return false;

  e_v1[2] = P[3] - P[0];
  n = e_v1[2].cross(e_v1[0]);
  if (FaceA_1(Coord_1[1], masks[1])) return false;
  // EdgeA(0, 1) can run only now, because masks[1] has just been filled.
  if (!EdgeA(0, 1)) return false;

  n = e_v1[1].cross(e_v1[2]);
  if (FaceA_1(Coord_1[2], masks[2])) return false;
  if (!EdgeA(0, 2)) return false;
  if (!EdgeA(1, 2)) return false;

  e_v1[3] = P[2] - P[1];
  e_v1[4] = P[3] - P[1];
  n = e_v1[4].cross(e_v1[3]);
  // Face 3 does not contain P[0], so its values are taken relative to P[1] right here instead of
  // through FaceA_1.
  masks[3] = 0;
  for (int i = 0; i < 4; ++i) {
    Coord_1[3][i] = (Q[i] - P[1]).dot(n);
    if (Coord_1[3][i] > 0.0f) masks[3] |= 1 << i;
  }
  if (masks[3] == 15) return false;
  if (!EdgeA(0, 3)) return false;
  if (!EdgeA(1, 3)) return false;
  if (!EdgeA(2, 3)) return false;

  // A vertex of the second tetrahedron inside all four faces of the first.
  if ((masks[0] | masks[1] | masks[2] | masks[3]) != 15) return true;

  // Only Q's faces remain to be tested. Every edge of P has already been tried.
  for (int i = 0; i < 4; ++i) P_V2[i] = P[i] - Q[0];
  e_v2[0] = Q[1] - Q[0];
  e_v2[1] = Q[2] - Q[0];
  e_v2[2] = Q[3] - Q[0];
  n = e_v2[0].cross(e_v2[1]);
  if (FaceB_1()) return false;
  n = e_v2[2].cross(e_v2[0]);
  if (FaceB_1()) return false;
  n = e_v2[1].cross(e_v2[2]);
  if (FaceB_1()) return false;

  e_v2[3] = Q[2] - Q[1];
  e_v2[4] = Q[3] - Q[1];
  n = e_v2[4].cross(e_v2[3]);
  for (int i = 0; i < 4; ++i) {
    // A vertex of P that is not strictly outside Q's last face leaves no separating plane, so the
    // tetrahedra overlap.
    if (!((P[i] - Q[1]).dot(n) > 0.0f)) return true;
  }
  return false;
}

// The algorithm counts tetrahedra that only touch (a shared face, edge or
// vertex) as overlapping; touching means no collision for every test of the
// library, so where it finds contact the SAT, which it contains, decides.
bool tet_a_tet(float V_1[4][3], float V_2[4][3]) {
  // A negative result is final. Only a contact found here goes on to the SAT.
  if (!TetATet(V_1, V_2).overlap()) return false;
  Eigen::Vector3f a[4];
  Eigen::Vector3f b[4];
  for (int i = 0; i < 4; ++i) {
    a[i] = Eigen::Vector3f(V_1[i][0], V_1[i][1], V_1[i][2]);
    b[i] = Eigen::Vector3f(V_2[i][0], V_2[i][1], V_2[i][2]);
  }
  const Eigen::Vector3f* A[4] = {&a[0], &a[1], &a[2], &a[3]};
  const Eigen::Vector3f* B[4] = {&b[0], &b[1], &b[2], &b[3]};
  return checkCollisionSAT(A, B);
}

}  // namespace vorx::ground_truth
