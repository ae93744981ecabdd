#pragma once
// A facade with two meshes registered on the object list and one callback.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tetgen_mesh.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::testing {

struct PairCallback : Callback {
  using Callback::Callback;
  void invoke() override {}
};

/// Owns the meshes' raw arrays for as long as the facade may read them.
struct RegisteredPair {
  RegisteredPair(const TetMesh& a, const TetMesh& b)
      : indicesA(flatIndices(a)), indicesB(flatIndices(b)), positionsA(flatPositions(a)), positionsB(flatPositions(b)) {
    idA = facade.addObject(static_cast<unsigned>(a.vertices.size()), indicesA.data(), static_cast<unsigned>(a.tets.size()));
    idB = facade.addObject(static_cast<unsigned>(b.vertices.size()), indicesB.data(), static_cast<unsigned>(b.tets.size()));
    facade.addCallback(&callback);
    facade.updateObject(idA, positionsA.data());
    facade.updateObject(idB, positionsB.data());
  }

  void run(bool loop, int overlapTest, bool selfCollision, unsigned blockSize = 128) {
    if (loop) {
      facade.checkCollision(overlapTest, selfCollision, blockSize);
    } else {
      facade.checkCollisionNoLoop(overlapTest, selfCollision, blockSize);
    }
  }

  std::vector<unsigned int> indicesA, indicesB;
  std::vector<float> positionsA, positionsB;
  CollisionDetectionCuda facade;
  PairCallback callback{0, 1};
  int idA = -1;
  int idB = -1;
};

/// Indices whose result is not -1.
inline std::set<int> colliding(const std::vector<int>& results) {
  std::set<int> set;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i] != -1) set.insert(static_cast<int>(i));
  }
  return set;
}

}  // namespace vorx::testing
