// The library's registration and detection entry points on fuzzed meshes
// (detection_case.hpp: raw bytes, or graded lattices at random sizes).
//
// The bar, for both frames of an input (the second moves every vertex a
// little, so that the grid is reused rather than rebuilt):
// - an input is either refused with std::invalid_argument or
//   std::out_of_range and a message, or answered;
// - the grid answers as the brute force does, for every overlap test (GJK
//   and SAT-MTV included, where no exact reference exists): the same
//   colliding tetrahedra, and in the pair-list mode the same number of
//   colliding pairs;
// - self-collisions, in both grid modes and the brute force, are those of
//   the device test run on every pair of a mesh whose boxes overlap (the
//   brute force marks only the lower member of a pair, so its marks are
//   held to that);
// - on finite coordinates with an exact SAT, every answer is the CPU
//   reference's, and exact arithmetic holds it up, since the reference
//   shares the SAT with the device: every tetrahedron reported colliding
//   intersects a tetrahedron of the other mesh, and every pair that
//   intersects away from touching contact is reported.
//
// Speed matters as much as the checks: an input runs on one device worker
// (libFuzzer's -fork runs one process per core), and the library's sizing
// lines are not formatted.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <Eigen/Geometry>

#include "detection_case.hpp"
#include "exact_predicate.hpp"
#include "scratch_file.hpp"
#include "vorx_tetrahedron/collision_detection_cuda.h"
#include "vorx_tetrahedron/grid/bucket_table.hpp"
#include "vorx_tetrahedron/grid/grid_cuda.hpp"
#include "vorx_tetrahedron/grid/grid_sizing.hpp"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace {

using vorx::fuzz::DetectionCase;
using vorx::fuzz::fail;
using vorx::fuzz::FuzzMesh;
using vorx::fuzz::Method;
using vorx::fuzz::Query;

bool allFinite(const std::vector<float>& values) {
  for (float x : values) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

std::vector<Eigen::Vector3f> vertices(const std::vector<float>& positions) {
  std::vector<Eigen::Vector3f> out;
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) out.emplace_back(positions[i], positions[i + 1], positions[i + 2]);
  return out;
}

std::vector<vorx::Vector4u> tetrahedra(const std::vector<unsigned>& indices) {
  std::vector<vorx::Vector4u> out;
  for (std::size_t i = 0; i + 3 < indices.size(); i += 4) {
    out.emplace_back(indices[i], indices[i + 1], indices[i + 2], indices[i + 3]);
  }
  return out;
}

std::set<int> colliding(const std::vector<int>& results) {
  std::set<int> set;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i] != -1) set.insert(static_cast<int>(i));
  }
  return set;
}

std::set<int> colliding(const std::vector<int2>& records) {
  std::set<int> set;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].x != -1) set.insert(static_cast<int>(i));
  }
  return set;
}

std::set<int> unite(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

/// What a method answered on one frame.
struct Answer {
  std::set<int> a, b;          ///< tetrahedra colliding with the other mesh
  std::set<int> selfA, selfB;  ///< tetrahedra colliding within their own mesh
  int pairs = 0;               ///< colliding pairs between the meshes
  int selfPairsA = 0, selfPairsB = 0;
  bool selfMembersKnown = true;  ///< false where only the self pairs are counted (the sorted cells)
};

struct PairCallback : vorx::Callback {
  using vorx::Callback::Callback;
  void invoke() override {}
};

std::set<int> selfRecords(const vorx::CollObjCuda& object) {
  std::vector<int2> records(object.m_data.numIndices);
  cudaMemcpy(records.data(), object.m_data.d_indicesSelfCollision, records.size() * sizeof(int2),
             cudaMemcpyDeviceToHost);
  return colliding(records);
}

/// The case in readable form, for a finding: per tetrahedron, whether it
/// collides with the other mesh and within its own, as found and as expected.
void printMesh(const char* name, const FuzzMesh& mesh, const std::vector<float>& positions, const std::set<int>& found,
               const std::set<int>& foundSelf, const std::set<int>& expected, const std::set<int>& expectedSelf) {
  std::fprintf(stderr, "mesh %s:\n", name);
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
    std::fprintf(stderr, "  v%zu %.9g %.9g %.9g\n", i / 3, positions[i], positions[i + 1], positions[i + 2]);
  }
  for (std::size_t t = 0; 4 * t + 3 < mesh.indices.size(); ++t) {
    const unsigned* v = &mesh.indices[4 * t];
    const int i = static_cast<int>(t);
    std::fprintf(stderr, "  t%zu %u %u %u %u: found %d (self %d), expected %d (self %d)\n", t, v[0], v[1], v[2], v[3],
                 found.count(i) ? 1 : 0, foundSelf.count(i) ? 1 : 0, expected.count(i) ? 1 : 0,
                 expectedSelf.count(i) ? 1 : 0);
  }
}

[[noreturn]] void reportDifference(const char* what, const char* method, const Query& query, DetectionCase& c,
                                   int frame, const Answer& found, const Answer& expected) {
  std::fprintf(stderr, "%s, overlap test %d, hash %d, self-collisions %d, frame %d: %s\n", method, query.overlapTest,
               query.hash, query.selfCollision ? 1 : 0, frame, what);
  std::fprintf(stderr, "pairs found %d, expected %d; self pairs found %d/%d, expected %d/%d\n", found.pairs,
               expected.pairs, found.selfPairsA, found.selfPairsB, expected.selfPairsA, expected.selfPairsB);
  printMesh("A", c.a, c.a.frames[frame], found.a, found.selfA, expected.a, expected.selfA);
  printMesh("B", c.b, c.b.frames[frame], found.b, found.selfB, expected.b, expected.selfB);
  fail(what);
}

/// The brute force on both frames, on the object list with one callback;
/// nothing when it refuses the input.
std::optional<std::vector<Answer>> runBruteForce(DetectionCase& c, bool loop, unsigned blockSize) {
  const Query& query = c.query;
  std::vector<Answer> answers;
  vorx::CollisionDetectionCuda facade;
  try {
    facade.addObject(c.a.numPositions, c.a.indexData(), c.a.numTetrahedra);
    facade.addObject(c.b.numPositions, c.b.indexData(), c.b.numTetrahedra);
    PairCallback callback(query.callbackIdA, query.callbackIdB);
    facade.addCallback(&callback);
    for (int frame = 0; frame < 2; ++frame) {
      facade.updateObject(0, c.a.frames[frame].data());
      facade.updateObject(1, c.b.frames[frame].data());
      if (loop) {
        facade.checkCollision(query.overlapTest, query.selfCollision, blockSize);
      } else {
        facade.checkCollisionNoLoop(query.overlapTest, query.selfCollision, blockSize);
      }
      Answer answer;
      answer.a = colliding(callback.collisionData.indicesCollisionA);
      answer.b = colliding(callback.collisionData.indicesCollisionB);
      answer.pairs = facade.numCollisionPairs;
      if (query.selfCollision) {
        answer.selfA = selfRecords(*facade.objects[0]);
        answer.selfB = selfRecords(*facade.objects[1]);
        answer.selfPairsA = facade.numSelfColPairsA;
        answer.selfPairsB = facade.numSelfColPairsB;
      }
      answers.push_back(answer);
    }
  } catch (const std::invalid_argument& refused) {
    if (std::strlen(refused.what()) == 0) fail("a refusal without a message");
    return std::nullopt;
  } catch (const std::out_of_range& refused) {
    if (std::strlen(refused.what()) == 0) fail("a refusal without a message");
    return std::nullopt;
  }
  return answers;
}

/// The grid on both frames, on one of its tables; nothing when it refuses
/// the input or when a table too full for its cells said so (its answer may
/// then miss pairs, but not silently).
std::optional<std::vector<Answer>> runGrid(DetectionCase& c, int mode, vorx::GridLayout layout) {
  const Query& query = c.query;
  std::vector<Answer> answers;
  vorx::CollisionDetectionCuda facade;
  facade.hashingAlgorithm = query.hash;
  facade.gridLayout = layout;
  try {
    facade.init(c.a.numPositions, c.a.indexData(), c.a.numTetrahedra, c.b.numPositions, c.b.indexData(),
                c.b.numTetrahedra);
    for (int frame = 0; frame < 2; ++frame) {
      facade.checkCollisionVORX(c.a.frames[frame].data(), c.b.frames[frame].data(), query.overlapTest,
                                query.selfCollision, query.blockSize, mode);
      if (facade.numLostGridInsertions != 0) return std::nullopt;
      Answer answer;
      answer.a = colliding(facade.indicesCollisionA);
      answer.b = colliding(facade.indicesCollisionB);
      answer.pairs = facade.numCollisionPairs;
      if (query.selfCollision && mode == vorx::kGridModePairList) {
        // The hashed table's self pass marks the members of each self pair.
        answer.selfMembersKnown = layout == vorx::GridLayout::kHashedBuckets;
        if (answer.selfMembersKnown) {
          answer.selfA = selfRecords(*facade.objA);
          answer.selfB = selfRecords(*facade.objB);
        }
        answer.selfPairsA = facade.numSelfColPairsA;
        answer.selfPairsB = facade.numSelfColPairsB;
      }
      answers.push_back(answer);
    }
  } catch (const std::invalid_argument& refused) {
    if (std::strlen(refused.what()) == 0) fail("a refusal without a message");
    return std::nullopt;
  } catch (const std::out_of_range& refused) {
    if (std::strlen(refused.what()) == 0) fail("a refusal without a message");
    return std::nullopt;
  }
  return answers;
}

/// The CPU reference's colliding tetrahedra on one frame.
Answer cpuReference(const DetectionCase& c, int frame) {
  vorx::ground_truth::CollisionDetectionTetrahedron reference;
  std::vector<int> a, b;
  reference.checkCollisionGPR(vertices(c.a.frames[frame]), tetrahedra(c.a.indices), vertices(c.b.frames[frame]),
                              tetrahedra(c.b.indices), a, b, c.query.overlapTest);
  Answer answer;
  answer.a = colliding(a);
  answer.b = colliding(b);
  return answer;
}

/// Whether the CPU reference can judge: an exact SAT on finite coordinates,
/// the object pair the reference compares, and indices it can read.
bool referenceJudges(const DetectionCase& c, int frame) {
  const Query& q = c.query;
  return (q.overlapTest == 0 || q.overlapTest == 8) && q.callbackIdA == 0 && q.callbackIdB == 1 &&
         !c.a.nullIndices && !c.b.nullIndices && allFinite(c.a.frames[frame]) && allFinite(c.b.frames[frame]);
}

/// The self-colliding pairs of one mesh on one frame: the device test, in
/// the brute force's order (lower index first), on every pair whose boxes
/// overlap.
struct SelfReference {
  std::set<int> members;  ///< both tetrahedra of every pair
  std::set<int> lower;    ///< the lower one of every pair
  int pairs = 0;
};

SelfReference selfReference(const FuzzMesh& mesh, const std::vector<float>& positions, int overlapTest) {
  const auto vertex = [&](unsigned index) {
    return make_float3(positions[3 * index], positions[3 * index + 1], positions[3 * index + 2]);
  };
  const unsigned n = mesh.numTetrahedra;
  std::vector<float3> lo(n), hi(n);
  for (unsigned t = 0; t < n; ++t) {
    lo[t] = hi[t] = vertex(mesh.indices[4 * t]);
    for (int k = 1; k < 4; ++k) {
      const float3 v = vertex(mesh.indices[4 * t + k]);
      lo[t] = make_float3(std::min(lo[t].x, v.x), std::min(lo[t].y, v.y), std::min(lo[t].z, v.z));
      hi[t] = make_float3(std::max(hi[t].x, v.x), std::max(hi[t].y, v.y), std::max(hi[t].z, v.z));
    }
  }
  std::vector<std::pair<int, int>> candidates;
  std::vector<float3> first, second;
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = i + 1; j < n; ++j) {
      if (hi[i].x < lo[j].x || lo[i].x > hi[j].x || hi[i].y < lo[j].y || lo[i].y > hi[j].y || hi[i].z < lo[j].z ||
          lo[i].z > hi[j].z) {
        continue;
      }
      candidates.emplace_back(static_cast<int>(i), static_cast<int>(j));
      for (int k = 0; k < 4; ++k) {
        first.push_back(vertex(mesh.indices[4 * i + k]));
        second.push_back(vertex(mesh.indices[4 * j + k]));
      }
    }
  }
  SelfReference reference;
  if (candidates.empty()) return reference;
  const std::vector<int> overlap = vorx::runOverlapTestOnDevice(overlapTest, first, second);
  for (std::size_t p = 0; p < candidates.size(); ++p) {
    if (overlap[p] == 0) continue;
    reference.members.insert({candidates[p].first, candidates[p].second});
    reference.lower.insert(candidates[p].first);
    ++reference.pairs;
  }
  return reference;
}

/// What the frames' answers are held to beyond the brute force: the self
/// references of both meshes, where the query asks for self-collisions and
/// the coordinates are finite.
struct SelfReferences {
  bool known = false;
  SelfReference a, b;
};

std::vector<SelfReferences> selfReferences(const DetectionCase& c) {
  std::vector<SelfReferences> frames(2);
  if (!c.query.selfCollision || c.a.nullIndices || c.b.nullIndices) return frames;
  for (int frame = 0; frame < 2; ++frame) {
    if (!allFinite(c.a.frames[frame]) || !allFinite(c.b.frames[frame])) continue;
    frames[frame] = {true, selfReference(c.a, c.a.frames[frame], c.query.overlapTest),
                     selfReference(c.b, c.b.frames[frame], c.query.overlapTest)};
  }
  return frames;
}

/// The answer a method that marks both members of a self pair should give.
Answer withSelfMembers(Answer answer, const SelfReferences& self) {
  answer.selfA = self.a.members;
  answer.selfB = self.b.members;
  answer.selfPairsA = self.a.pairs;
  answer.selfPairsB = self.b.pairs;
  return answer;
}

/// The tetrahedra of a mesh on one frame, with their boxes, as the exact
/// predicate takes them.
struct ExactTetrahedra {
  std::vector<std::array<Eigen::Vector3f, 4>> vertices;
  std::vector<Eigen::AlignedBox3f> boxes;

  ExactTetrahedra(const FuzzMesh& mesh, const std::vector<float>& positions) {
    for (unsigned t = 0; t < mesh.numTetrahedra; ++t) {
      std::array<Eigen::Vector3f, 4> tet;
      Eigen::AlignedBox3f box;
      for (int k = 0; k < 4; ++k) {
        const unsigned index = mesh.indices[4 * t + k];
        tet[k] = Eigen::Vector3f(positions[3 * index], positions[3 * index + 1], positions[3 * index + 2]);
        box.extend(tet[k]);
      }
      vertices.push_back(tet);
      boxes.push_back(box);
    }
  }

  std::array<const Eigen::Vector3f*, 4> pointers(std::size_t t) const {
    const auto& v = vertices[t];
    return {&v[0], &v[1], &v[2], &v[3]};
  }
};

/// Whether float tests can resolve both tetrahedra at the size of the pair:
/// each is at least 2^-12 of the pair's span thick (its smallest height).
/// The tests' tolerance is 2^-23 of the pair's span; the contact margin
/// below (1% of B's size, about its centroid) is then well above it, while
/// for a thinner tetrahedron, a slab seen from a far larger pair, 1% of its
/// thickness falls within rounding of the span.
bool resolvableTogether(const std::array<const Eigen::Vector3f*, 4>& t,
                        const std::array<const Eigen::Vector3f*, 4>& u) {
  Eigen::AlignedBox3d box;
  for (const auto* v : t) box.extend(v->cast<double>());
  for (const auto* v : u) box.extend(v->cast<double>());
  const double span = box.sizes().maxCoeff();
  const auto thickness = [](const std::array<const Eigen::Vector3f*, 4>& V) {
    const Eigen::Vector3d p[4] = {V[0]->cast<double>(), V[1]->cast<double>(), V[2]->cast<double>(),
                                  V[3]->cast<double>()};
    const double volume6 = std::abs((p[1] - p[0]).dot((p[2] - p[0]).cross(p[3] - p[0])));
    double largestFace2 = 0.0;  // twice the area
    const int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto& f : faces) {
      largestFace2 = std::max(largestFace2, (p[f[1]] - p[f[0]]).cross(p[f[2]] - p[f[0]]).norm());
    }
    return largestFace2 > 0.0 ? volume6 / largestFace2 : 0.0;
  };
  const double least = std::ldexp(span, -12);
  return thickness(t) >= least && thickness(u) >= least;
}

/// Holds an answer of the SAT (test 0) or the face-only SAT (test 8) to
/// exact arithmetic: a tetrahedron the SAT reports intersects a tetrahedron
/// of the other mesh (a SAT collision is an overlap of interiors), and a pair
/// that intersects with a margin of 1% of its size either way, and that
/// floats resolve, is reported by both tests (the face-only one only ever
/// reports more).
/// Exact tests cost far more than the library's: an input checks at most
/// this many pairs for misses, and this many reported tetrahedra of each
/// mesh for a partner, spread evenly over its candidates.
constexpr std::size_t kMostExactChecks = 256;

/// Every k-th index of 0..count-1, at most kMostExactChecks of them.
std::vector<std::size_t> evenSample(std::size_t count) {
  std::vector<std::size_t> picked;
  const std::size_t step = count <= kMostExactChecks ? 1 : (count + kMostExactChecks - 1) / kMostExactChecks;
  for (std::size_t k = 0; k < count; k += step) picked.push_back(k);
  return picked;
}

void expectExactlyHeldUp(DetectionCase& c, const char* method, int frame, const Answer& found) {
  const ExactTetrahedra tetsA(c.a, c.a.frames[frame]);
  const ExactTetrahedra tetsB(c.b, c.b.frames[frame]);
  const auto proper = [](const std::array<const Eigen::Vector3f*, 4>& t) { return !vorx::testing::isDegenerate(t.data()); };
  std::vector<std::pair<unsigned, unsigned>> boxPairs;
  for (unsigned i = 0; i < c.a.numTetrahedra; ++i) {
    for (unsigned j = 0; j < c.b.numTetrahedra; ++j) {
      if (tetsA.boxes[i].intersects(tetsB.boxes[j])) boxPairs.emplace_back(i, j);
    }
  }
  // Misses: a pair with a member the answer leaves out, which intersects
  // with a margin and which floats resolve. A flat or collapsed tetrahedron
  // has no exact verdict here, and its pairs are not held to one.
  std::vector<std::pair<unsigned, unsigned>> unreported;
  for (const auto& [i, j] : boxPairs) {
    if (found.a.count(static_cast<int>(i)) == 0 || found.b.count(static_cast<int>(j)) == 0) unreported.emplace_back(i, j);
  }
  for (const std::size_t k : evenSample(unreported.size())) {
    const auto [i, j] = unreported[k];
    const auto t = tetsA.pointers(i);
    const auto u = tetsB.pointers(j);
    if (!proper(t) || !proper(u) || !vorx::testing::exactlyIntersect(t.data(), u.data())) continue;
    if (!resolvableTogether(t, u) || !vorx::testing::isAwayFromContact(t.data(), u.data(), 1e-2f)) continue;
    Answer expected = found;
    expected.a.insert(static_cast<int>(i));
    expected.b.insert(static_cast<int>(j));
    const std::string what = "a pair that intersects away from contact is missing: t" + std::to_string(i) +
                             " of A and t" + std::to_string(j) + " of B";
    reportDifference(what.c_str(), method, c.query, c, frame, found, expected);
  }
  if (c.query.overlapTest != 0) return;  // the face-only test reports more by design
  // Inventions: a tetrahedron the SAT reports has a partner it intersects
  // (a SAT collision is an overlap of interiors), or a degenerate one.
  std::map<unsigned, std::vector<unsigned>> partnersOfA, partnersOfB;
  for (const auto& [i, j] : boxPairs) {
    partnersOfA[i].push_back(j);
    partnersOfB[j].push_back(i);
  }
  const auto hasExactPartner = [&](unsigned t, bool inA) {
    const ExactTetrahedra& own = inA ? tetsA : tetsB;
    const ExactTetrahedra& other = inA ? tetsB : tetsA;
    const auto tv = own.pointers(t);
    if (!proper(tv)) return true;
    for (const unsigned u : (inA ? partnersOfA : partnersOfB)[t]) {
      const auto uv = other.pointers(u);
      if (!proper(uv) || vorx::testing::exactlyIntersect(tv.data(), uv.data())) return true;
    }
    return false;
  };
  for (const bool inA : {true, false}) {
    const std::vector<int> reported((inA ? found.a : found.b).begin(), (inA ? found.a : found.b).end());
    for (const std::size_t k : evenSample(reported.size())) {
      const auto t = static_cast<unsigned>(reported[k]);
      if (hasExactPartner(t, inA)) continue;
      Answer expected = found;
      (inA ? expected.a : expected.b).erase(static_cast<int>(t));
      const std::string what = std::string("a tetrahedron reported colliding intersects nothing, exactly: t") +
                               std::to_string(t) + (inA ? " of A" : " of B");
      reportDifference(what.c_str(), method, c.query, c, frame, found, expected);
    }
  }
}

void expectBruteForceIsTheReference(DetectionCase& c, const char* method, const std::vector<Answer>& bruteForce,
                                    const std::vector<SelfReferences>& self) {
  for (int frame = 0; frame < 2; ++frame) {
    const Answer& found = bruteForce[static_cast<std::size_t>(frame)];
    if (self[frame].known) {
      const SelfReference& a = self[frame].a;
      const SelfReference& b = self[frame].b;
      if (found.selfA != a.lower || found.selfB != b.lower || found.selfPairsA != a.pairs ||
          found.selfPairsB != b.pairs) {
        Answer expected = found;
        expected.selfA = a.lower;
        expected.selfB = b.lower;
        expected.selfPairsA = a.pairs;
        expected.selfPairsB = b.pairs;
        reportDifference("the self-collisions differ from the device test's on every pair", method, c.query, c, frame,
                         found, expected);
      }
    }
    if (!referenceJudges(c, frame)) continue;
    Answer expected = cpuReference(c, frame);
    expected.selfA = found.selfA;
    expected.selfB = found.selfB;
    if (found.a != expected.a || found.b != expected.b) {
      reportDifference("the colliding tetrahedra differ from the CPU reference's", method, c.query, c, frame, found,
                       expected);
    }
    expectExactlyHeldUp(c, method, frame, found);
  }
}

/// The grid against the brute force, and its self-collisions against the
/// device test on every pair. The no-pairs mode records self-collisions
/// with the others, and counts no pairs.
void expectGridIsTheBruteForce(DetectionCase& c, int mode, vorx::GridLayout layout, const std::vector<Answer>& grid,
                               const std::vector<Answer>& bruteForce, const std::vector<SelfReferences>& self) {
  const bool sorted = layout == vorx::GridLayout::kSortedCells;
  const char* method = mode == vorx::kGridModePairList ? (sorted ? "grid, sorted cells, pair list" : "grid, pair list")
                                                       : (sorted ? "grid, sorted cells, no pairs" : "grid, no pairs");
  for (int frame = 0; frame < 2; ++frame) {
    const Answer& found = grid[static_cast<std::size_t>(frame)];
    Answer expected = bruteForce[static_cast<std::size_t>(frame)];
    if (c.query.selfCollision) {
      if (!self[frame].known) continue;  // a grid answer on non-finite input is a refusal, never here
      expected = withSelfMembers(expected, self[frame]);
    }
    if (mode == vorx::kGridModeNoPairs) {
      if (found.a != unite(expected.a, expected.selfA) || found.b != unite(expected.b, expected.selfB)) {
        reportDifference("the colliding tetrahedra differ from the brute force's", method, c.query, c, frame, found,
                         expected);
      }
      continue;
    }
    if (found.a != expected.a || found.b != expected.b ||
        (found.selfMembersKnown && (found.selfA != expected.selfA || found.selfB != expected.selfB))) {
      reportDifference("the colliding tetrahedra differ from the brute force's", method, c.query, c, frame, found,
                       expected);
    }
    if (found.pairs != expected.pairs || found.selfPairsA != expected.selfPairsA ||
        found.selfPairsB != expected.selfPairsB) {
      reportDifference("the colliding pairs differ from the brute force's", method, c.query, c, frame, found, expected);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorx::CollisionDetectionCuda::initCudaGlobal();
  // One worker per process: libFuzzer's -fork gives every core a process,
  // and a team of workers on inputs this small mostly waits at barriers.
  vorx::device::cpu::setWorkerCount(1);
  // The sizing and histogram lines of every grid build and reference run,
  // not even formatted.
  std::cout.setstate(std::ios::badbit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Grids of every facade take turns on one bucket table; holding it here
  // keeps it from being allocated anew for every input.
  static const std::shared_ptr<vorx::BucketTablePool> tables =
      vorx::BucketTablePool::acquire(vorx::grid_sizing::kUniformBuckets, vorx::grid_sizing::kBucketSize);

  DetectionCase c = vorx::fuzz::readCase(data, size);
  const Query& query = c.query;
  const bool grid = query.method == vorx::fuzz::kGridPairList || query.method == vorx::fuzz::kGridNoPairs;
  // The brute force the query names, or the looping one as the grid's judge
  // (its callback then names the fixed pair, as the grid's answer does).
  if (grid) {
    c.query.callbackIdA = 0;
    c.query.callbackIdB = 1;
  }
  const bool loop = query.method != vorx::fuzz::kNoLoop;
  const auto bruteForce = runBruteForce(c, loop, grid ? 128u : query.blockSize);
  // Every grid input runs on both tables.
  const int mode = query.method == vorx::fuzz::kGridPairList ? vorx::kGridModePairList : vorx::kGridModeNoPairs;
  constexpr vorx::GridLayout kLayouts[] = {vorx::GridLayout::kHashedBuckets, vorx::GridLayout::kSortedCells};
  if (!bruteForce) {
    if (grid) {
      for (const vorx::GridLayout layout : kLayouts) runGrid(c, mode, layout);
    }
    return 0;
  }
  const std::vector<SelfReferences> self = selfReferences(c);
  expectBruteForceIsTheReference(c, loop ? "brute force, loop" : "brute force, no loop", *bruteForce, self);
  if (!grid) return 0;
  for (const vorx::GridLayout layout : kLayouts) {
    const auto answers = runGrid(c, mode, layout);
    if (answers) expectGridIsTheBruteForce(c, mode, layout, *answers, *bruteForce, self);
  }
  return 0;
}
