/*
 * Builds the bodies for the scene tests and the brute-force list of colliding tetrahedron pairs
 * that a scene's detection is held to. boxOverlappingPairs gives each tetrahedron an axis-aligned
 * box and each body a box around all of them. It skips body pairs whose boxes are apart and,
 * inside one body, drops pairs by the self-collision mode and the number of shared vertex indices.
 * bruteForcePairs packs the vertices of the surviving pairs into two flat arrays in candidate
 * order, runs the pair test on the device, keeps the hits and sorts them. sceneOf loads the same
 * bodies into a Scene.
 */
#include "scene_fixture.hpp"

#include <algorithm>
#include <cmath>

#include "support/graded_lattice.hpp"
#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"

namespace vorx::testing {

namespace {

struct Box {
  float lo[3], hi[3];
};

Box boxOf(const SceneBody& body, std::size_t t) {
  // Starting at +infinity and -infinity lets the first vertex set both bounds.
  Box box{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  for (int k = 0; k < 4; ++k) {
    const float* v = &body.positions[3 * static_cast<std::size_t>(body.tets[4 * t + k])];
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = std::min(box.lo[a], v[a]);
      box.hi[a] = std::max(box.hi[a], v[a]);
    }
  }
  return box;
}

// Only a strict gap rejects, so boxes that merely touch count as overlapping: the boxes are
// closed.
bool overlap(const Box& a, const Box& b) {
  for (int k = 0; k < 3; ++k) {
    if (a.lo[k] > b.hi[k] || b.lo[k] > a.hi[k]) return false;
  }
  return true;
}

// Counts every match of an index of s with an index of t; below, 3 or more is treated as a shared
// face.
int sharedVertices(const SceneBody& body, std::size_t s, std::size_t t) {
  int shared = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) shared += body.tets[4 * s + i] == body.tets[4 * t + j];
  }
  return shared;
}

void appendTet(const SceneBody& body, std::size_t t, std::vector<float3>& out) {
  for (int k = 0; k < 4; ++k) {
    const float* v = &body.positions[3 * static_cast<std::size_t>(body.tets[4 * t + k])];
    out.push_back(make_float3(v[0], v[1], v[2]));
  }
}

}  // namespace

// Jitter 0.2 moves the lattice vertices off their grid points.
SceneBody latticeBody(int boxes, float size, const std::array<float, 3>& origin, std::mt19937& rng) {
  GradedLatticeShape shape;
  shape.boxes[0] = shape.boxes[1] = shape.boxes[2] = boxes;
  shape.jitter = 0.2;
  shape.size = size;
  for (int k = 0; k < 3; ++k) shape.origin[k] = origin[k];
  const FlatMesh mesh = gradedLattice(shape, rng);
  SceneBody body;
  body.positions = mesh.positions;
  body.tets.assign(mesh.indices.begin(), mesh.indices.end());
  return body;
}

std::vector<SceneBody> randomBodies(unsigned seed, int count, int maxBoxes, float sizeSpread) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> boxes(1, maxBoxes);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Bodies of mean size 1 in a cube that holds them about twice over, so
  // that most touch others.
  const float room = std::cbrt(static_cast<float>(count)) * 0.8f;
  std::vector<SceneBody> bodies;
  for (int b = 0; b < count; ++b) {
    // The size is log-uniform between 1.2 / sqrt(spread) and 1.2 * sqrt(spread): for spread 2,
    // from about 0.85 to about 1.70.
    const float size = std::pow(sizeSpread, unit(rng)) / std::sqrt(sizeSpread) * 1.2f;
    const std::array<float, 3> origin{room * unit(rng), room * unit(rng), room * unit(rng)};
    bodies.push_back(latticeBody(boxes(rng), size, origin, rng));
  }
  return bodies;
}

// Each body gets one shift per axis, shared by all its vertices, plus noise of up to a tenth of
// the amplitude on each coordinate; i % 3 picks the axis because positions are x, y, z triples.
void deform(std::vector<SceneBody>& bodies, unsigned seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> move(-amplitude, amplitude);
  for (SceneBody& body : bodies) {
    const float shift[3] = {move(rng), move(rng), move(rng)};
    for (std::size_t i = 0; i < body.positions.size(); ++i) {
      body.positions[i] += shift[i % 3] + 0.1f * move(rng);
    }
  }
}

// Unlike deform there is no shared shift: every coordinate moves on its own, so the tetrahedra of
// one body can cross each other.
void crumple(std::vector<SceneBody>& bodies, unsigned seed, float amount) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> move(-amount, amount);
  for (SceneBody& body : bodies) {
    for (float& coordinate : body.positions) coordinate += move(rng);
  }
}

std::vector<PairTuple> boxOverlappingPairs(const std::vector<SceneBody>& bodies, SelfCollision self,
                                           const std::function<bool(int, int)>& bodyPairs) {
  std::vector<std::vector<Box>> boxes(bodies.size());
  std::vector<Box> bodyBoxes(bodies.size());
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    Box& whole = bodyBoxes[b];
    whole = Box{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (std::size_t t = 0; t < bodies[b].numTets(); ++t) {
      boxes[b].push_back(boxOf(bodies[b], t));
      for (int k = 0; k < 3; ++k) {
        whole.lo[k] = std::min(whole.lo[k], boxes[b].back().lo[k]);
        whole.hi[k] = std::max(whole.hi[k], boxes[b].back().hi[k]);
      }
    }
  }
  std::vector<PairTuple> candidates;
  for (int p = 0; p < static_cast<int>(bodies.size()); ++p) {
    // q starts at p, so each pair of bodies is visited once, and p == q covers a body against
    // itself.
    for (int q = p; q < static_cast<int>(bodies.size()); ++q) {
      if (p == q && self == SelfCollision::kOff) continue;
      if (bodyPairs && !bodyPairs(p, q)) continue;
      if (!overlap(bodyBoxes[p], bodyBoxes[q])) continue;  // holds every box of both
      for (std::size_t s = 0; s < bodies[p].numTets(); ++s) {
        // Within one body t starts past s, so no tetrahedron meets itself and no pair appears
        // twice.
        for (std::size_t t = p == q ? s + 1 : 0; t < bodies[q].numTets(); ++t) {
          if (!overlap(boxes[p][s], boxes[q][t])) continue;
          if (p == q) {
            const int shared = sharedVertices(bodies[p], s, t);
            // kSkipSharedVertex drops any pair with a common vertex index; kSkipSharedFace drops
            // only those with 3 or more.
            if (self == SelfCollision::kSkipSharedVertex && shared > 0) continue;
            if (self == SelfCollision::kSkipSharedFace && shared >= 3) continue;
          }
          candidates.emplace_back(p, static_cast<int>(s), q, static_cast<int>(t));
        }
      }
    }
  }
  return candidates;
}

std::vector<PairTuple> bruteForcePairs(const std::vector<SceneBody>& bodies, PairTest test, SelfCollision self,
                                       const std::function<bool(int, int)>& bodyPairs) {
  const std::vector<PairTuple> candidates = boxOverlappingPairs(bodies, self, bodyPairs);
  std::vector<float3> a, b;
  for (const auto& [p, s, q, t] : candidates) {
    appendTet(bodies[p], static_cast<std::size_t>(s), a);
    appendTet(bodies[q], static_cast<std::size_t>(t), b);
  }
  // hits[k] belongs to candidates[k] because a and b were filled in candidate order, four vertices
  // per tetrahedron.
  const std::vector<int> hits = runOverlapTestOnDevice(static_cast<int>(test), a, b);
  std::vector<PairTuple> pairs;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (hits[k] != 0) pairs.push_back(candidates[k]);
  }
  // Tuples sort by body a, then tet i, then body b, then tet j, giving a fixed order to compare
  // against.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<PairTuple> pairsOf(const ContactView& view) {
  std::vector<PairTuple> pairs;
  for (const BodyTetPair& p : view.pairs) pairs.emplace_back(p.bodyA, p.tetA, p.bodyB, p.tetB);
  return pairs;
}

Scene sceneOf(const std::vector<SceneBody>& bodies) {
  Scene scene;
  for (const SceneBody& body : bodies) {
    // Bodies are added in order, so the ids follow their positions in the vector.
    const BodyId id = scene.addBody(body.tets, body.numVertices());
    scene.setPositions(id, body.positions);
  }
  return scene;
}

}  // namespace vorx::testing
