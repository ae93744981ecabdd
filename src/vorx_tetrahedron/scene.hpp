#pragma once
// Scenes of many deforming tetrahedral bodies: every intersecting pair of
// tetrahedra, between bodies and, where asked, within one, with the contact
// of each pair.
//
//   vorx::Scene scene;
//   const vorx::BodyId a = scene.addBody(tetsA, numVerticesA);   // four vertex indices per tetrahedron
//   const vorx::BodyId b = scene.addBody(tetsB, numVerticesB);
//   // every frame:
//   scene.setPositions(a, positionsA);                          // three floats per vertex
//   scene.setPositions(b, positionsB);
//   const vorx::ContactView contacts = scene.detect({});
//   for (std::size_t k = 0; k < contacts.size(); ++k) contacts.pairs[k] ...
//
// One grid over all bodies' tetrahedra finds the candidate pairs: each
// tetrahedron is entered once per frame, in the cell of its level that holds
// its box's lower corner, and the table is a sort of the cells' keys
// (grid/sorted_cell_keys.hpp). A coarse voxel map of the bodies keeps out of
// the table every tetrahedron whose box touches no other body's (where its
// body does not collide with itself). A frame costs in proportion to the
// tetrahedra and the pairs found, not to the square of the body count.
//
// A Scene owns its bodies, their device memory and the results of its last
// detection; it frees all of them when it is destroyed. Scenes share nothing:
// two scenes used from two threads give the answers they give alone. One
// scene takes one call at a time.
//
// Errors: every member function checks its arguments before it changes
// anything and throws std::invalid_argument (bad shapes, indices, NaN or
// infinite coordinates), std::out_of_range (an unknown body id) or
// std::logic_error (a detection before every body has positions). Running out
// of device memory throws std::bad_alloc, any other device failure
// std::runtime_error; the scene is then left as it was before the call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorx {

/// A body's id, handed out by Scene::addBody: increasing, never reused within
/// a scene, and valid until the body is removed.
using BodyId = std::int32_t;

/// Which pairs within one body a detection tests.
enum class SelfCollision {
  kOff,                  ///< none: only pairs of tetrahedra of different bodies
  kSkipSharedVertex,     ///< pairs that share no vertex (neighbours in the mesh touch by construction)
  kSkipSharedFace,       ///< pairs that share no face (three vertices)
  kAll,                  ///< every pair of distinct tetrahedra
};

/// What a detection computes for each colliding pair beyond the pair itself.
enum class ContactDetail {
  kPairs,               ///< the pairs alone
  kContacts,            ///< and each pair's normal and depth
  kContactsAndVolumes,  ///< and each pair's intersection volume and its centroid
};

/// The pair test: the library's exact tests (overlap test indices 0, 1, 2, 8).
enum class PairTest {
  kSat = 0,         ///< separating axes: faces of both, then edge pairs (default)
  kSatMtv = 1,      ///< the same axes, tracking the least overlap on the way
  kGjk = 2,         ///< GJK (the SAT decides where GJK meets contact)
  kSatFaces = 8,    ///< face axes only: conservative, may report pairs apart by an edge-edge axis
};

/// Options of one detection.
struct DetectOptions {
  SelfCollision selfCollision = SelfCollision::kOff;
  ContactDetail detail = ContactDetail::kPairs;
  PairTest test = PairTest::kSat;
  /// A body-pair predicate, called on the detecting thread for every pair of
  /// bodies (a, b) with a <= b (a == b decides that body's self-collision)
  /// before any pair is tested; false skips the pair of bodies. Empty: every
  /// pair that the bodies' collision groups and masks allow.
  std::function<bool(BodyId, BodyId)> bodyPairFilter;
};

/// One colliding pair: tetrahedron tetA of body bodyA and tetrahedron tetB of
/// body bodyB, with bodyA < bodyB, or bodyA == bodyB and tetA < tetB.
struct BodyTetPair {
  std::int32_t bodyA;
  std::int32_t tetA;
  std::int32_t bodyB;
  std::int32_t tetB;
};

struct Float3 {
  float x, y, z;
};

/// A contiguous run of T that the scene owns.
template <typename T>
struct ArrayView {
  const T* data = nullptr;
  std::size_t count = 0;

  const T* begin() const { return data; }
  const T* end() const { return data + count; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const T& operator[](std::size_t i) const { return data[i]; }
};

/// The result of Scene::detect, as views of arrays the scene owns: valid
/// until the scene's next detect, addBody, removeBody or destruction. Every
/// array has one element per pair, in the order of `pairs`; those not asked
/// for are empty.
///
/// pairs      every colliding pair once, sorted lexicographically by
///            (bodyA, tetA, bodyB, tetB); each pair is tested as (A, B) in
///            this order, as a brute force over the pairs would.
/// normals    unit vectors pointing from tetrahedron A's side to B's side:
///            moving B by depth along the normal (A by depth against it)
///            leaves the two touching, not intersecting. The normal is the
///            axis of least overlap among the separating-axis test's
///            candidates (the face normals of both and the cross products of
///            their edges), which for two convex polytopes is the minimum
///            translation: any shorter move, in any direction, leaves them
///            intersecting. Where no axis has a direction (both tetrahedra
///            collapsed to points or onto one line), (0, 0, 0).
/// depths     the length of that translation, in the bodies' units (>= 0).
/// volumes    the volume of the intersection of the two tetrahedra (>= 0);
///            0 for a pair with a collapsed tetrahedron.
/// centroids  the centroid of that intersection; where its volume is 0, the
///            midpoint of the two tetrahedra's centroids.
struct ContactView {
  ArrayView<BodyTetPair> pairs;
  ArrayView<Float3> normals;
  ArrayView<float> depths;
  ArrayView<float> volumes;
  ArrayView<Float3> centroids;

  std::size_t size() const { return pairs.size(); }
};

/// The figures of the last detection.
struct SceneStats {
  std::size_t tetrahedra = 0;      ///< in all bodies
  std::size_t entries = 0;         ///< of them in the grid: those whose boxes touch another body's, or whose body self-collides
  std::size_t cells = 0;           ///< occupied grid cells
  int levels = 0;                  ///< grid levels in use
  std::size_t candidatePairs = 0;  ///< pairs whose boxes overlap and whose bodies may meet
  std::size_t pairs = 0;           ///< colliding pairs
  int walks = 0;                   ///< grid walks run (more than 1 when the pair buffer grew)
  double milliseconds = 0.0;       ///< the detection on the host clock, and its phases:
  double uploadMilliseconds = 0.0;   ///< positions (and bodies, after a change) to the device
  double tableMilliseconds = 0.0;    ///< boxes, levels, keys, their sort and the cell lookup
  double walkMilliseconds = 0.0;     ///< the walk with the pair test
  double resultsMilliseconds = 0.0;  ///< sorting the pairs, contacts and volumes, copies to the host
};

namespace scene {
struct PartnerWalk;  // the two-mesh facade's per-tetrahedron walk (scene/partner_walk.hpp)
}

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(Scene&&) noexcept;
  Scene& operator=(Scene&&) noexcept;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// Adds a body of `numTets` tetrahedra, whose vertex indices tets[4t ..
  /// 4t+3] each lie in [0, numVertices). Its positions must be set before the
  /// next detection. Throws std::invalid_argument for an index out of range,
  /// a null array with a nonzero count or more than 2^31 - 1 tetrahedra in
  /// the scene.
  BodyId addBody(const std::int32_t* tets, std::size_t numTets, std::size_t numVertices);
  BodyId addBody(const std::vector<std::int32_t>& tets, std::size_t numVertices) {
    return addBody(tets.data(), tets.size() / 4, numVertices);
  }

  /// Removes a body; the ids of the others stay valid.
  void removeBody(BodyId body);

  /// Copies the body's vertex positions, xyz[3v .. 3v+2] for each of its
  /// numVertices vertices, from the caller's memory. Throws
  /// std::invalid_argument for a count other than the body's or a coordinate
  /// that is NaN or infinite.
  void setPositions(BodyId body, const float* xyz, std::size_t numVertices);
  void setPositions(BodyId body, const std::vector<float>& xyz) { setPositions(body, xyz.data(), xyz.size() / 3); }

  /// Collision groups and masks, as physics engines use them: bodies a and b
  /// (a != b) are tested when group(a) & mask(b) and group(b) & mask(a) are
  /// both nonzero. A new body has group 1 and mask ~0.
  void setCollisionFilter(BodyId body, std::uint32_t group, std::uint32_t mask);

  /// Finds every colliding pair of tetrahedra of this frame's positions.
  /// Throws std::logic_error when a body has no positions, and
  /// std::invalid_argument when the bodies together span more than the float
  /// range on an axis; the last results then stay as they were.
  ContactView detect(const DetectOptions& options = {});

  bool contains(BodyId body) const;
  std::size_t bodyCount() const;
  std::vector<BodyId> bodies() const;  ///< ascending
  std::size_t tetrahedronCount(BodyId body) const;
  std::size_t vertexCount(BodyId body) const;

  const SceneStats& stats() const;

  /// Device bytes the scene holds now, and the most it may hold for its
  /// tetrahedra, vertices and last pair count (deviceBytesBound): at most
  /// kBytesPerTetrahedron per tetrahedron, kBytesPerVertex per vertex and
  /// kBytesPerPair per pair of the largest detection so far, plus
  /// kFixedBytes. Host copies of the results add kHostBytesPerPair per pair of
  /// the last detection, plus at most 1,024 pairs' worth.
  std::size_t deviceBytes() const;
  std::size_t deviceBytesBound() const;
  static constexpr std::size_t kBytesPerTetrahedron = 232;  // 180 in use at most, a quarter of slack after removals
  static constexpr std::size_t kBytesPerVertex = 20;  // 16 in use, a quarter of slack after removals
  static constexpr std::size_t kBytesPerPair = 80;
  static constexpr std::size_t kHostBytesPerPair = 60;
  static constexpr std::size_t kFixedBytes = 192 * 1024;  // the body map's 32^3 voxels, and counters

 private:
  friend struct scene::PartnerWalk;
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace vorx
