// Facades driven from several host threads at once answer exactly as they
// do one after the other. Each facade has its own meshes and method, with
// and without self-collisions, over three frames; the answers of the
// concurrent run (colliding sets, pair counts, self-collision members) are
// held to those of the same facades run in turn, and every partner a facade
// reports must intersect it by the exact predicate. Runs in the
// ThreadSanitizer suite too, where it shows any state the facades share.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "exact_predicate.hpp"
#include "graded_lattice.hpp"
#include "grid_fixture.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace vorx::testing {
namespace {

const auto kTable = keepUniformTable();

enum class Method { kLoop, kNoLoop, kGridPairList, kGridNoPairs };

struct DetectorSpec {
  Method method;
  bool selfCollision;
  int hash;  ///< for the grid
};

constexpr int kFrames = 3;

/// What one facade answered in one frame.
struct FrameAnswer {
  std::vector<int> partnersA, partnersB;          ///< per tetrahedron, -1 for none
  std::vector<int> selfPartnersA, selfPartnersB;  ///< the self-collision results
  int pairs = 0;
  int selfPairsA = 0;
  int selfPairsB = 0;

  bool operator==(const FrameAnswer& o) const {
    return colliding(partnersA) == colliding(o.partnersA) && colliding(partnersB) == colliding(o.partnersB) &&
           colliding(selfPartnersA) == colliding(o.selfPartnersA) &&
           colliding(selfPartnersB) == colliding(o.selfPartnersB) && pairs == o.pairs &&
           selfPairsA == o.selfPairsA && selfPairsB == o.selfPairsB;
  }
};

std::vector<int> selfPartners(const CollObjCuda& object) {
  std::vector<int2> raw(object.m_data.numIndices);
  cudaMemcpy(raw.data(), object.m_data.d_indicesSelfCollision, raw.size() * sizeof(int2), cudaMemcpyDeviceToHost);
  std::vector<int> partners(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) partners[i] = raw[i].x;
  return partners;
}

TetMesh latticeMesh(std::mt19937& rng, double size, double x, double y, double z) {
  GradedLatticeShape shape;
  shape.boxes[0] = shape.boxes[1] = shape.boxes[2] = 4;
  shape.grading = 4.0;
  shape.jitter = 0.3;
  shape.size = size;
  shape.origin[0] = x;
  shape.origin[1] = y;
  shape.origin[2] = z;
  const FlatMesh flat = gradedLattice(shape, rng);
  TetMesh mesh;
  for (std::size_t i = 0; i + 2 < flat.positions.size(); i += 3) {
    mesh.vertices.emplace_back(flat.positions[i], flat.positions[i + 1], flat.positions[i + 2]);
  }
  for (std::size_t i = 0; i + 3 < flat.indices.size(); i += 4) {
    mesh.tets.emplace_back(flat.indices[i], flat.indices[i + 1], flat.indices[i + 2], flat.indices[i + 3]);
  }
  return mesh;
}

/// Two lattices in one mesh, overlapping each other, so that the mesh has
/// self-collisions.
TetMesh overlappingLattices(std::mt19937& rng) {
  TetMesh mesh = latticeMesh(rng, 1.0, 0.0, 0.0, 0.0);
  const TetMesh second = latticeMesh(rng, 0.8, 0.37, 0.29, 0.31);
  const auto base = static_cast<unsigned>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), second.vertices.begin(), second.vertices.end());
  for (const Vector4u& t : second.tets) mesh.tets.emplace_back(t + Vector4u::Constant(base));
  return mesh;
}

TetMesh shifted(const TetMesh& mesh, float dx) {
  TetMesh out = mesh;
  for (Eigen::Vector3f& v : out.vertices) v.x() += dx;
  return out;
}

/// One facade with its own meshes, which move a little from frame to frame.
class Scene {
 public:
  Scene(const DetectorSpec& spec, unsigned seed) : m_spec(spec) {
    std::mt19937 rng(seed);
    m_a = overlappingLattices(rng);
    m_b = latticeMesh(rng, 0.9, 0.6, 0.1, 0.2);
  }

  TetMesh meshB(int frame) const { return shifted(m_b, -0.1f * static_cast<float>(frame)); }

  std::vector<FrameAnswer> run() const {
    std::vector<FrameAnswer> answers;
    if (m_spec.method == Method::kLoop || m_spec.method == Method::kNoLoop) {
      RegisteredPair pair(m_a, meshB(0));
      pair.facade.setLog(nullptr);
      for (int frame = 0; frame < kFrames; ++frame) {
        const std::vector<float> positionsB = flatPositions(meshB(frame));
        pair.facade.updateObject(pair.idB, const_cast<float*>(positionsB.data()));
        pair.run(m_spec.method == Method::kLoop, kOverlapTestSAT, m_spec.selfCollision);
        const CollisionData& data = pair.callback.collisionData;
        answers.push_back({data.indicesCollisionA, data.indicesCollisionB,
                           selfPartners(*pair.facade.objects[0]), selfPartners(*pair.facade.objects[1]),
                           pair.facade.numCollisionPairs, pair.facade.numSelfColPairsA, pair.facade.numSelfColPairsB});
      }
      return answers;
    }
    GridPair grid(m_a, meshB(0), m_spec.hash);
    grid.facade.setLog(nullptr);  // each facade its own destination
    const int mode = m_spec.method == Method::kGridPairList ? kPairList : kNoPairs;
    for (int frame = 0; frame < kFrames; ++frame) {
      grid.move(m_a, meshB(frame));
      grid.facade.checkCollisionVORX(grid.positionsA.data(), grid.positionsB.data(), kOverlapTestSAT,
                                     m_spec.selfCollision, 128, mode);
      const CollisionDetectionCuda& f = grid.facade;
      answers.push_back({f.indicesCollisionA, f.indicesCollisionB, selfPartners(*f.objA), selfPartners(*f.objB),
                         f.numCollisionPairs, f.numSelfColPairsA, f.numSelfColPairsB});
    }
    return answers;
  }

  /// Every reported partner intersects its tetrahedron, by exact arithmetic.
  void expectPartnersIntersect(const std::vector<FrameAnswer>& answers, const std::string& where) const {
    for (int frame = 0; frame < kFrames; ++frame) {
      const TetMesh b = meshB(frame);
      const FrameAnswer& answer = answers[static_cast<std::size_t>(frame)];
      const std::string at = where + ", frame " + std::to_string(frame);
      // The walk without a pair list marks self-collisions in the pair
      // results, so a partner there may be of either mesh.
      const bool eitherMesh = m_spec.method == Method::kGridNoPairs && m_spec.selfCollision;
      expectIntersecting(m_a, answer.partnersA, b, eitherMesh ? &m_a : nullptr, at + ", A");
      expectIntersecting(b, answer.partnersB, m_a, eitherMesh ? &b : nullptr, at + ", B");
      if (m_spec.method != Method::kGridNoPairs) {
        expectIntersecting(m_a, answer.selfPartnersA, m_a, nullptr, at + ", A in A");
        expectIntersecting(b, answer.selfPartnersB, b, nullptr, at + ", B in B");
      }
    }
  }

 private:
  static bool intersect(const TetMesh& own, std::size_t i, const TetMesh* other, int partner) {
    if (other == nullptr || partner < 0 || static_cast<std::size_t>(partner) >= other->tets.size()) return false;
    const Tet t = tetOf(own, i);
    const Tet u = tetOf(*other, static_cast<std::size_t>(partner));
    const Eigen::Vector3f* tv[4] = {&t.v[0], &t.v[1], &t.v[2], &t.v[3]};
    const Eigen::Vector3f* uv[4] = {&u.v[0], &u.v[1], &u.v[2], &u.v[3]};
    return exactlyIntersect(tv, uv);
  }

  static void expectIntersecting(const TetMesh& own, const std::vector<int>& partners, const TetMesh& other,
                                 const TetMesh* orOther, const std::string& where) {
    for (std::size_t i = 0; i < partners.size() && i < own.tets.size(); ++i) {
      if (partners[i] < 0) continue;
      EXPECT_TRUE(intersect(own, i, &other, partners[i]) || intersect(own, i, orOther, partners[i]))
          << where << ": tetrahedron " << i << " and its partner " << partners[i];
    }
  }

  DetectorSpec m_spec;
  TetMesh m_a, m_b;
};

/// Every method, with and without self-collisions, and every kind of table.
const DetectorSpec kDetectors[] = {
    {Method::kLoop, false, 0},         {Method::kGridPairList, true, 0},  {Method::kNoLoop, true, 0},
    {Method::kGridNoPairs, false, 3},  {Method::kGridPairList, false, -1}, {Method::kGridNoPairs, true, 1},
    {Method::kLoop, true, 0},          {Method::kNoLoop, false, 0},
};

class ConcurrentFacades : public ::testing::TestWithParam<int> {};

TEST_P(ConcurrentFacades, AnswerAsTheyDoOneAfterTheOther) {
  const int count = GetParam();
  // Each facade count runs every detector: the first `count` together, then
  // the next ones.
  for (std::size_t first = 0; first < std::size(kDetectors); first += static_cast<std::size_t>(count)) {
    std::vector<Scene> scenes;
    for (int k = 0; k < count; ++k) {
      const std::size_t index = (first + static_cast<std::size_t>(k)) % std::size(kDetectors);
      scenes.emplace_back(kDetectors[index], 100u + static_cast<unsigned>(index));
    }
    std::vector<std::vector<FrameAnswer>> inTurn;
    for (const Scene& scene : scenes) inTurn.push_back(scene.run());
    std::vector<std::vector<FrameAnswer>> together(scenes.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < scenes.size(); ++k) {
      threads.emplace_back([&, k] { together[k] = scenes[k].run(); });
    }
    for (std::thread& thread : threads) thread.join();

    for (std::size_t k = 0; k < scenes.size(); ++k) {
      const std::string where = "detector " + std::to_string((first + k) % std::size(kDetectors)) + " of " +
                                std::to_string(count) + " at once";
      ASSERT_EQ(together[k].size(), static_cast<std::size_t>(kFrames)) << where;
      for (int frame = 0; frame < kFrames; ++frame) {
        EXPECT_TRUE(together[k][frame] == inTurn[k][frame]) << where << ", frame " << frame;
      }
      EXPECT_NE(colliding(inTurn[k][0].partnersA), std::set<int>{}) << where << ": the meshes should meet";
      scenes[k].expectPartnersIntersect(together[k], where);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ConcurrentFacades, ::testing::Values(2, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_facades";
                         });

}  // namespace
}  // namespace vorx::testing
