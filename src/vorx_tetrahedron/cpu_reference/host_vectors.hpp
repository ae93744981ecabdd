#pragma once
// Eigen vectors as the float3 the shared test code works on.

#include <Eigen/Core>

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/narrow_phase/tetrahedron_pair.cuh"

namespace vorx::ground_truth {

inline float3 toFloat3(const Eigen::Vector3f& v) { return make_float3(v.x(), v.y(), v.z()); }

/// A tetrahedron given as four Eigen vertex pointers, as the pair tests hold it.
inline narrow_phase::TetVertices toTetVertices(const Eigen::Vector3f* const* V) {
  return narrow_phase::TetVertices{{toFloat3(*V[0]), toFloat3(*V[1]), toFloat3(*V[2]), toFloat3(*V[3])}};
}

/// A tetrahedron given as four Eigen vertex pointers, copied into float3s.
struct HostTetrahedron {
  explicit HostTetrahedron(const Eigen::Vector3f* const* V)
      : vertices{toFloat3(*V[0]), toFloat3(*V[1]), toFloat3(*V[2]), toFloat3(*V[3])},
        pointers{&vertices[0], &vertices[1], &vertices[2], &vertices[3]} {}
  HostTetrahedron(const HostTetrahedron&) = delete;
  HostTetrahedron& operator=(const HostTetrahedron&) = delete;

  float3 vertices[4];
  const float3* pointers[4];
};

}  // namespace vorx::ground_truth
