// The host owner of a scene: its bodies, their device arrays, and the
// driver of a detection (box pass, sorted cell table, walk, pair results).

#include "vorx_tetrahedron/scene.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/common/device_buffer.hpp"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"
#include "vorx_tetrahedron/scene/host_results.hpp"
#include "vorx_tetrahedron/scene/kernels/scene_launchers.hpp"
#include "vorx_tetrahedron/scene/partner_walk.hpp"
#include "vorx_tetrahedron/scene/tetrahedron_order.hpp"

namespace vorx {

static_assert(sizeof(BodyTetPair) == sizeof(int4), "pairs copy as int4");
static_assert(sizeof(Float3) == sizeof(float3), "normals and centroids copy as float3");
static_assert(static_cast<int>(SelfCollision::kOff) == 0 && static_cast<int>(SelfCollision::kSkipSharedVertex) == 1 &&
                  static_cast<int>(SelfCollision::kSkipSharedFace) == 2 && static_cast<int>(SelfCollision::kAll) == 3,
              "the kernels read the self-collision mode as these ints");

namespace {

using scene::FrameCounters;
using scene::SceneData;
using scene::SortedEntry;

/// A device failure as an exception: the scene never ends its caller's process.
void throwOnError(cudaError_t result, const char* what) {
  if (result == cudaSuccess) return;
  cudaGetLastError();  // clear it, so that the next call starts clean
  if (result == cudaErrorMemoryAllocation) throw std::bad_alloc();
  throw std::runtime_error(std::string("vorx::Scene: ") + what + " failed: " + cudaGetErrorString(result));
}

/// Makes `buffer` hold at least `count` elements (its contents are not kept),
/// and at most a quarter more (plus 1,024): a scene that lost bodies gives
/// their memory back, and the memory bound holds with that slack.
template <typename T>
void reserve(DeviceBuffer<T>& buffer, std::size_t count) {
  if (buffer.size() >= count && buffer.size() <= count + count / 4 + 1024) return;
  buffer.reset();
  T* pointer = nullptr;
  throwOnError(cudaMalloc(reinterpret_cast<void**>(&pointer), std::max<std::size_t>(count, 1) * sizeof(T)),
               "cudaMalloc");
  buffer.adopt(pointer, std::max<std::size_t>(count, 1));
}

/// A box column's length for `numTets` tetrahedra: room for every entry
/// and for the last lane group's reads past the table's end.
std::size_t columnLength(std::size_t numTets) { return numTets + scene::kBoxLanes - 1; }

scene::BoxColumns boxColumnsOf(float* columns, std::size_t numTets) {
  const std::size_t n = columnLength(numTets);
  return scene::BoxColumns{columns, columns + n, columns + 2 * n, columns + 3 * n, columns + 4 * n, columns + 5 * n};
}

template <typename T>
void upload(DeviceBuffer<T>& buffer, const T* data, std::size_t count, std::size_t offset = 0) {
  if (count == 0) return;
  throwOnError(cudaMemcpy(buffer.get() + offset, data, count * sizeof(T), cudaMemcpyHostToDevice), "cudaMemcpy");
}

template <typename T>
void download(T* data, const T* device, std::size_t count) {
  if (count == 0) return;
  throwOnError(cudaMemcpy(data, device, count * sizeof(T), cudaMemcpyDeviceToHost), "cudaMemcpy");
}

/// Voxels per axis of the body map: 128 KiB of device memory, which stays in
/// a core's cache while the boxes mark it (64^3 took 1.6 times as long for
/// the same tetrahedra left out on the armadillo pairs), and fine enough
/// that bodies which touch at a patch leave their other tetrahedra out.
constexpr int kBodyMapResolution = 32;
static_assert(kBodyMapResolution <= scene::kLargestBodyMapResolution, "a voxel range packs into one word");

void checkLaunches() { throwOnError(device::synchronize(), "a kernel"); }

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t nextPowerOfTwo(std::size_t n) {
  std::size_t p = 2;
  while (p < n) p *= 2;
  return p;
}

/// Vertex v's three coordinates of `xyz` to place[v] of `stored`.
void placeVertices(const float* xyz, const std::vector<int>& place, float* stored) {
  for (std::size_t v = 0; v < place.size(); ++v) {
    std::copy_n(&xyz[3 * v], 3, &stored[3 * static_cast<std::size_t>(place[v])]);
  }
}

struct Body {
  std::vector<std::int32_t> tets;  // four local vertex indices per tetrahedron
  std::size_t numVertices = 0;
  std::vector<float> positions;   // three floats per vertex, in stored order once there is one
  bool hasPositions = false;
  float3 lo{}, hi{};               // of the positions
  /// The caller's index of each stored tetrahedron, and the stored index of
  /// each of the caller's vertices (tetrahedron_order.hpp): found from the
  /// positions of the first detection after the body was added, empty
  /// before it.
  std::vector<int> storedOrder;
  std::vector<int> storedVertex;

  bool ordered() const { return storedOrder.size() == tets.size() / 4 && storedVertex.size() == numVertices; }

  /// Finds the stored orders and moves the positions into them.
  void order() {
    const float lo3[3] = {lo.x, lo.y, lo.z}, hi3[3] = {hi.x, hi.y, hi.z};
    std::vector<int> tetOrder = scene::spatialOrder(tets.data(), tets.size() / 4, positions.data(), lo3, hi3);
    std::vector<int> vertexPlace = scene::storedVertices(tets.data(), tetOrder, numVertices);
    std::vector<float> moved(positions.size());
    placeVertices(positions.data(), vertexPlace, moved.data());
    storedOrder.swap(tetOrder);
    storedVertex.swap(vertexPlace);
    positions.swap(moved);
  }
  std::uint32_t group = 1u;
  std::uint32_t mask = ~0u;
};

}  // namespace

struct Scene::State {
  std::map<BodyId, Body> bodies;  // ascending id: the dense order of the device arrays
  BodyId nextId = 0;
  std::size_t numTets = 0;
  std::size_t numVertices = 0;
  bool topologyStale = true;

  // Per body, per tetrahedron and per vertex, rebuilt when bodies change.
  DeviceBuffer<int> bodyIds, bodyFirstTet, bodyOfTet;
  DeviceBuffer<std::uint32_t> groups, masks, allowedBits;
  DeviceBuffer<uint4> tets;       // in stored order
  DeviceBuffer<int> globalOfStored;
  DeviceBuffer<float3> positions;
  DeviceBuffer<int> vertexVoxels;  // the body map's voxel of each vertex

  // The frame's table.
  DeviceBuffer<FrameCounters> counters;
  DeviceBuffer<unsigned long long> keys;
  DeviceBuffer<int> order, rankOf, runEnd, bodyRunEnd, slots;
  DeviceBuffer<SortedEntry> entries;
  DeviceBuffer<scene::Box> runBounds;
  DeviceBuffer<float> boxColumns;  // six columns of columnLength
  DeviceBuffer<int> voxels;  // the body map
  DeviceBuffer<narrow_phase::TetVertices> canonical;
  DeviceBuffer<int2> runBodies;

  // Pairs: keys as the walk finds them, then the results.
  DeviceBuffer<unsigned long long> pairKeys;
  DeviceBuffer<int4> pairs;
  DeviceBuffer<float3> normals, centroids;
  DeviceBuffer<float> depths, volumes;
  std::size_t largestPairCount = 0;
  DeviceBuffer<int> partners;  // the per-tetrahedron walk's answers (partner_walk.hpp)

  scene::HostResults results;  // the last detection's
  SceneStats stats;

  Body& body(BodyId id) {
    const auto found = bodies.find(id);
    if (found == bodies.end()) throw std::out_of_range("vorx::Scene: no body with id " + std::to_string(id));
    return found->second;
  }

  /// Throws, before anything changes, what a detection with `options` would refuse.
  void requireDetectable(const DetectOptions& options) const;
  /// The checks above, then the body pairs the options allow (bits, empty
  /// for all) and fresh stats: what every detection starts with.
  std::vector<std::uint32_t> beginDetection(const DetectOptions& options);
  /// Uploads the frame and builds its table; the upload and table phases in stats.
  SceneData prepareFrame(const std::vector<std::uint32_t>& allowed, const DetectOptions& options);
  void uploadTopology();
  void uploadPositions();
  std::vector<std::uint32_t> allowedBodyPairs(const DetectOptions& options) const;
  SceneData record() const;
  void sceneBox(float3& lo, float3& hi) const;
  void markBodyMap(SceneData& s, float3& origin, float& span);
  void buildTable(SceneData& s, const float3& origin, float span);
  std::size_t walk(SceneData& s, const DetectOptions& options);
  void collectResults(SceneData& s, std::size_t numPairs, ContactDetail detail);
};

void Scene::State::uploadTopology() {
  std::vector<int> ids, firstTet, ofTet, globalOf;
  std::vector<std::uint32_t> bodyGroups, bodyMasks;
  std::vector<uint4> storedTets;
  ids.reserve(bodies.size());
  ofTet.reserve(numTets);
  globalOf.reserve(numTets);
  storedTets.reserve(numTets);
  std::uint32_t vertexOffset = 0;
  for (auto& [id, b] : bodies) {
    const int dense = static_cast<int>(ids.size());
    const int first = static_cast<int>(ofTet.size());
    ids.push_back(id);
    firstTet.push_back(first);
    bodyGroups.push_back(b.group);
    bodyMasks.push_back(b.mask);
    if (!b.ordered()) b.order();
    const std::vector<int>& storedVertex = b.storedVertex;  // a structured binding cannot be captured
    const auto stored = [&](std::int32_t v) {
      return vertexOffset + static_cast<std::uint32_t>(storedVertex[static_cast<std::size_t>(v)]);
    };
    for (const int t : b.storedOrder) {
      const std::int32_t* v = &b.tets[4 * static_cast<std::size_t>(t)];
      storedTets.push_back(make_uint4(stored(v[0]), stored(v[1]), stored(v[2]), stored(v[3])));
      ofTet.push_back(dense);
      globalOf.push_back(first + t);
    }
    vertexOffset += static_cast<std::uint32_t>(b.numVertices);
  }
  reserve(bodyIds, ids.size());
  reserve(bodyFirstTet, firstTet.size());
  reserve(groups, ids.size());
  reserve(masks, ids.size());
  reserve(bodyOfTet, ofTet.size());
  reserve(tets, storedTets.size());
  reserve(globalOfStored, globalOf.size());
  reserve(positions, numVertices);
  upload(bodyIds, ids.data(), ids.size());
  upload(bodyFirstTet, firstTet.data(), firstTet.size());
  upload(groups, bodyGroups.data(), bodyGroups.size());
  upload(masks, bodyMasks.data(), bodyMasks.size());
  upload(bodyOfTet, ofTet.data(), ofTet.size());
  upload(tets, storedTets.data(), storedTets.size());
  upload(globalOfStored, globalOf.data(), globalOf.size());
  topologyStale = false;
}

void Scene::State::uploadPositions() {
  std::size_t offset = 0;
  for (const auto& [id, b] : bodies) {
    upload(positions, reinterpret_cast<const float3*>(b.positions.data()), b.numVertices, offset);
    offset += b.numVertices;
  }
}

std::vector<std::uint32_t> Scene::State::allowedBodyPairs(const DetectOptions& options) const {
  if (!options.bodyPairFilter) return {};
  const std::size_t n = bodies.size();
  std::vector<std::uint32_t> bits((n * n + 31) / 32, 0u);
  std::vector<BodyId> ids;
  for (const auto& entry : bodies) ids.push_back(entry.first);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a; b < n; ++b) {
      if (!options.bodyPairFilter(ids[a], ids[b])) continue;
      for (const std::size_t bit : {a * n + b, b * n + a}) bits[bit / 32] |= 1u << (bit % 32);
    }
  }
  return bits;
}

SceneData Scene::State::record() const {
  SceneData s{};
  s.bodyIds = bodyIds.get();
  s.bodyFirstTet = bodyFirstTet.get();
  s.bodyOfTet = bodyOfTet.get();
  s.tets = tets.get();
  s.globalOfStored = globalOfStored.get();
  s.positions = positions.get();
  s.vertexVoxels = vertexVoxels.get();
  s.numVertices = static_cast<int>(numVertices);
  s.numTets = static_cast<int>(numTets);
  s.numEntries = 0;
  s.counters = counters.get();
  s.keys = keys.get();
  s.order = order.get();
  s.rankOf = rankOf.get();
  s.entries = entries.get();
  s.boxes = boxColumnsOf(boxColumns.get(), numTets);
  s.canonical = canonical.get();
  s.runEnd = runEnd.get();
  s.runBodies = runBodies.get();
  s.bodyRunEnd = bodyRunEnd.get();
  s.runBounds = runBounds.get();
  s.entryFlags = rankOf.get();
  s.table = sorted_cells::TableView{keys.get(), runEnd.get(), slots.get(),
                                    static_cast<std::uint32_t>(slots.size() - 1)};
  s.filter = scene::BodyFilter{groups.get(), masks.get(), nullptr, static_cast<int>(bodies.size()), 0};
  s.pairKeys = pairKeys.get();
  s.pairCapacity = pairKeys.size();
  s.pairKeyShift = 1;
  while ((std::size_t{1} << s.pairKeyShift) < numTets) ++s.pairKeyShift;
  return s;
}

/// The boxes of this frame: the body map over the bodies' box (their corners
/// kept by setPositions), and the levels, from that box and the largest
/// tetrahedron's box, which a kernel finds.
/// The box around every body's positions, from the corners setPositions
/// kept. Throws std::invalid_argument where it spans more than the float
/// range on an axis.
void Scene::State::sceneBox(float3& lo, float3& hi) const {
  lo = make_float3(INFINITY, INFINITY, INFINITY);
  hi = make_float3(-INFINITY, -INFINITY, -INFINITY);
  for (const auto& [id, b] : bodies) {
    if (b.numVertices == 0) continue;
    lo = make_float3(std::min(lo.x, b.lo.x), std::min(lo.y, b.lo.y), std::min(lo.z, b.lo.z));
    hi = make_float3(std::max(hi.x, b.hi.x), std::max(hi.y, b.hi.y), std::max(hi.z, b.hi.z));
  }
  if (!std::isfinite(hi.x - lo.x) || !std::isfinite(hi.y - lo.y) || !std::isfinite(hi.z - lo.z)) {
    throw std::invalid_argument("vorx::Scene: the bodies span more than the float range on an axis");
  }
}

/// The body map over the scene's box; returns that box's lower corner and
/// largest side, which the levels start from.
void Scene::State::markBodyMap(SceneData& s, float3& origin, float& span) {
  float3 lo, hi;
  sceneBox(lo, hi);
  const float3 extent = make_float3(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
  origin = lo;
  span = std::max(extent.x, std::max(extent.y, extent.z));
  const auto inverse = [](float side) {
    const float r = static_cast<float>(kBodyMapResolution) / side;
    return side > 0.0f && std::isfinite(r) ? r : 0.0f;
  };
  s.bodyMap = scene::BodyMap{voxels.get(), lo, make_float3(inverse(extent.x), inverse(extent.y), inverse(extent.z)),
                             kBodyMapResolution};
  throwOnError(cudaMemset(voxels.get(), 0xff, voxels.bytes()), "cudaMemset");  // every voxel kEmptyVoxel
  throwOnError(cudaMemset(counters.get(), 0, sizeof(FrameCounters)), "cudaMemset");
  scene::launchBodyMap(s);
  checkLaunches();
}

void Scene::State::buildTable(SceneData& s, const float3& origin, float span) {
  s.numEntries = scene::selectEntries(s);
  checkLaunches();
  FrameCounters entered{};
  download(&entered, counters.get(), 1);
  float largest = 0.0f;
  std::memcpy(&largest, &entered.largestExtentBits, sizeof largest);
  s.levels = sorted_cells::chooseLevels(origin, span, largest);
  scene::launchCellKeys(s);
  checkLaunches();
  scene::sortCellKeys(s);
  scene::launchSortedEntries(s);
  checkLaunches();
  FrameCounters c{};
  download(&c, counters.get(), 1);
  const std::size_t numSlots = nextPowerOfTwo(2 * static_cast<std::size_t>(c.cells));
  reserve(slots, numSlots);
  throwOnError(cudaMemset(slots.get(), 0xff, numSlots * sizeof(int)), "cudaMemset");
  s.table.slots = slots.get();
  s.table.slotMask = static_cast<std::uint32_t>(numSlots - 1);
  scene::launchInsertHeads(s);
  checkLaunches();
  stats.entries = static_cast<std::size_t>(s.numEntries);
  stats.cells = c.cells;
  stats.levels = 0;
  for (unsigned m = c.levelMask; m != 0; m &= m - 1) ++stats.levels;
}

/// Runs the walk until the pair buffer held every pair it found; returns the
/// pair count.
std::size_t Scene::State::walk(SceneData& s, const DetectOptions& options) {
  const NarrowPhaseChoice narrow = narrowPhaseChoice(static_cast<int>(options.test));
  for (int attempt = 1;; ++attempt) {
    FrameCounters c{};
    download(&c, counters.get(), 1);
    c.candidates = 0;
    c.pairs = 0;
    upload(counters, &c, 1);
    scene::launchWalkCells(s, narrow);
    checkLaunches();
    download(&c, counters.get(), 1);
    stats.walks = attempt;
    stats.candidatePairs = c.candidates;
    if (c.pairs <= s.pairCapacity) return c.pairs;
    // Every pair found is counted even where it found no room: the next walk
    // has room for all of them, and finds the same ones.
    if (c.pairs > static_cast<unsigned long long>(INT_MAX)) {
      throw std::length_error("vorx::Scene: more than 2^31 - 1 colliding pairs in one detection");
    }
    const std::size_t grown = std::min<std::size_t>(c.pairs + c.pairs / 4 + 1024, INT_MAX);
    reserve(pairKeys, grown);
    s.pairKeys = pairKeys.get();
    s.pairCapacity = pairKeys.size();
  }
}

void Scene::State::collectResults(SceneData& s, std::size_t numPairs, ContactDetail detail) {
  scene::sortPairKeys(s, static_cast<int>(numPairs));
  const bool withContacts = detail != ContactDetail::kPairs;
  const bool withVolumes = detail == ContactDetail::kContactsAndVolumes;
  reserve(pairs, numPairs);
  if (withContacts) {
    reserve(normals, numPairs);
    reserve(depths, numPairs);
  }
  if (withVolumes) {
    reserve(volumes, numPairs);
    reserve(centroids, numPairs);
  }
  scene::launchExpandPairs(s, static_cast<int>(numPairs), pairs.get(), withContacts ? normals.get() : nullptr,
                           withContacts ? depths.get() : nullptr, withVolumes ? volumes.get() : nullptr,
                           withVolumes ? centroids.get() : nullptr);
  checkLaunches();
  results.resize(numPairs, detail);
  try {
    download(reinterpret_cast<int4*>(results.pairs.data()), pairs.get(), numPairs);
    if (withContacts) {
      download(reinterpret_cast<float3*>(results.normals.data()), normals.get(), numPairs);
      download(results.depths.data(), depths.get(), numPairs);
    }
    if (withVolumes) {
      download(results.volumes.data(), volumes.get(), numPairs);
      download(reinterpret_cast<float3*>(results.centroids.data()), centroids.get(), numPairs);
    }
  } catch (...) {
    results.clear();  // a device failure midway: no results rather than a mix of two frames'
    throw;
  }
  largestPairCount = std::max(largestPairCount, numPairs);
}

Scene::Scene() : m_state(std::make_unique<State>()) {}
Scene::~Scene() = default;
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;

BodyId Scene::addBody(const std::int32_t* tets, std::size_t numTets, std::size_t numVertices) {
  State& st = *m_state;
  if (tets == nullptr && numTets != 0) throw std::invalid_argument("vorx::Scene::addBody: tets is null");
  if (numTets > static_cast<std::size_t>(INT_MAX) - st.numTets) {
    throw std::invalid_argument("vorx::Scene::addBody: more than 2^31 - 1 tetrahedra in the scene");
  }
  if (numVertices > static_cast<std::size_t>(UINT_MAX) - st.numVertices) {
    throw std::invalid_argument("vorx::Scene::addBody: more than 2^32 - 1 vertices in the scene");
  }
  if (st.nextId == INT_MAX) throw std::length_error("vorx::Scene::addBody: body ids exhausted");
  for (std::size_t i = 0; i < 4 * numTets; ++i) {
    if (tets[i] < 0 || static_cast<std::size_t>(tets[i]) >= numVertices) {
      throw std::invalid_argument("vorx::Scene::addBody: tets[" + std::to_string(i) + "] = " +
                                  std::to_string(tets[i]) + " is not a vertex index below " +
                                  std::to_string(numVertices));
    }
  }
  Body body;
  body.tets.assign(tets, tets + 4 * numTets);
  body.numVertices = numVertices;
  const BodyId id = st.nextId++;
  st.bodies.emplace(id, std::move(body));
  st.numTets += numTets;
  st.numVertices += numVertices;
  st.topologyStale = true;
  return id;
}

void Scene::removeBody(BodyId id) {
  State& st = *m_state;
  const Body& body = st.body(id);
  st.numTets -= body.tets.size() / 4;
  st.numVertices -= body.numVertices;
  st.bodies.erase(id);
  st.topologyStale = true;
}

void Scene::setPositions(BodyId id, const float* xyz, std::size_t numVertices) {
  Body& body = m_state->body(id);
  if (numVertices != body.numVertices) {
    throw std::invalid_argument("vorx::Scene::setPositions: body " + std::to_string(id) + " has " +
                                std::to_string(body.numVertices) + " vertices, not " + std::to_string(numVertices));
  }
  if (xyz == nullptr && numVertices != 0) throw std::invalid_argument("vorx::Scene::setPositions: xyz is null");
  float3 lo = make_float3(INFINITY, INFINITY, INFINITY);
  float3 hi = make_float3(-INFINITY, -INFINITY, -INFINITY);
  for (std::size_t v = 0; v < numVertices; ++v) {
    const float x = xyz[3 * v], y = xyz[3 * v + 1], z = xyz[3 * v + 2];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
      throw std::invalid_argument("vorx::Scene::setPositions: vertex " + std::to_string(v) + " of body " +
                                  std::to_string(id) + " is not finite");
    }
    lo = make_float3(std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z));
    hi = make_float3(std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z));
  }
  if (body.ordered()) {
    placeVertices(xyz, body.storedVertex, body.positions.data());
  } else {
    body.positions.assign(xyz, xyz + 3 * numVertices);
  }
  body.lo = lo;
  body.hi = hi;
  body.hasPositions = true;
}

void Scene::setCollisionFilter(BodyId id, std::uint32_t group, std::uint32_t mask) {
  Body& body = m_state->body(id);
  body.group = group;
  body.mask = mask;
  m_state->topologyStale = true;
}

void Scene::State::requireDetectable(const DetectOptions& options) const {
  switch (options.test) {
    case PairTest::kSat: case PairTest::kSatMtv: case PairTest::kGjk: case PairTest::kSatFaces: break;
    default: throw std::invalid_argument("vorx::Scene::detect: unknown pair test");
  }
  switch (options.selfCollision) {
    case SelfCollision::kOff: case SelfCollision::kSkipSharedVertex: case SelfCollision::kSkipSharedFace:
    case SelfCollision::kAll: break;
    default: throw std::invalid_argument("vorx::Scene::detect: unknown self-collision mode");
  }
  switch (options.detail) {
    case ContactDetail::kPairs: case ContactDetail::kContacts: case ContactDetail::kContactsAndVolumes: break;
    default: throw std::invalid_argument("vorx::Scene::detect: unknown contact detail");
  }
  for (const auto& [id, body] : bodies) {
    if (!body.hasPositions) {
      throw std::logic_error("vorx::Scene::detect: body " + std::to_string(id) + " has no positions");
    }
  }
  if (numTets != 0) {
    float3 lo, hi;
    sceneBox(lo, hi);  // throws for a scene wider than the float range
  }
}

SceneData Scene::State::prepareFrame(const std::vector<std::uint32_t>& allowed, const DetectOptions& options) {
  auto phase = Clock::now();
  if (topologyStale) uploadTopology();
  uploadPositions();
  reserve(counters, 1);
  reserve(keys, numTets);
  reserve(order, numTets);
  reserve(rankOf, numTets);
  reserve(entries, numTets);
  reserve(canonical, numTets);
  reserve(runEnd, numTets);
  reserve(runBodies, numTets);
  reserve(bodyRunEnd, numTets);
  reserve(runBounds, numTets);
  reserve(vertexVoxels, numVertices);
  reserve(boxColumns, 6 * columnLength(numTets));
  reserve(slots, 2);
  reserve(voxels, static_cast<std::size_t>(kBodyMapResolution) * kBodyMapResolution * kBodyMapResolution);
  reserve(pairKeys, std::max<std::size_t>(largestPairCount + largestPairCount / 4, 1024));
  reserve(allowedBits, allowed.size());
  upload(allowedBits, allowed.data(), allowed.size());

  SceneData s = record();
  s.filter.allowedBits = allowed.empty() ? nullptr : allowedBits.get();
  s.filter.selfMode = static_cast<int>(options.selfCollision);
  throwOnError(device::synchronize(), "an upload");
  stats.uploadMilliseconds = millisecondsSince(phase);
  phase = Clock::now();
  float3 origin;
  float span = 0.0f;
  markBodyMap(s, origin, span);
  buildTable(s, origin, span);
  stats.tableMilliseconds = millisecondsSince(phase);
  return s;
}

std::vector<std::uint32_t> Scene::State::beginDetection(const DetectOptions& options) {
  requireDetectable(options);
  std::vector<std::uint32_t> allowed = allowedBodyPairs(options);
  stats = SceneStats{};
  stats.tetrahedra = numTets;
  return allowed;
}

ContactView Scene::detect(const DetectOptions& options) {
  State& st = *m_state;
  const auto started = Clock::now();
  const std::vector<std::uint32_t> allowed = st.beginDetection(options);
  if (st.numTets == 0) {
    st.results.clear();
    return ContactView{};
  }
  SceneData s = st.prepareFrame(allowed, options);
  auto phase = Clock::now();
  const std::size_t numPairs = st.walk(s, options);
  st.stats.walkMilliseconds = millisecondsSince(phase);
  phase = Clock::now();
  st.collectResults(s, numPairs, options.detail);
  st.stats.resultsMilliseconds = millisecondsSince(phase);
  st.stats.pairs = numPairs;
  st.stats.milliseconds = millisecondsSince(started);
  return st.results.view();
}

void scene::PartnerWalk::run(Scene& scene, const DetectOptions& options, std::vector<int>& partners) {
  Scene::State& st = *scene.m_state;
  const auto started = Clock::now();
  const std::vector<std::uint32_t> allowed = st.beginDetection(options);
  if (st.numTets == 0) {
    partners.clear();
    return;
  }
  SceneData s = st.prepareFrame(allowed, options);
  auto phase = Clock::now();
  reserve(st.partners, st.numTets);
  throwOnError(cudaMemset(st.partners.get(), 0xff, st.numTets * sizeof(int)), "cudaMemset");  // every entry -1
  s.partners = st.partners.get();
  st.walk(s, options);
  st.stats.walkMilliseconds = millisecondsSince(phase);
  phase = Clock::now();
  // Into the caller's array as it stands: fresh memory every frame would
  // cost a page fault and a cleared page per 4 KiB.
  partners.resize(st.numTets);
  try {
    download(partners.data(), st.partners.get(), st.numTets);
  } catch (...) {
    partners.clear();  // a device failure midway: no answers rather than a mix of two frames'
    throw;
  }
  st.stats.resultsMilliseconds = millisecondsSince(phase);
  st.stats.milliseconds = millisecondsSince(started);
}

bool Scene::contains(BodyId body) const { return m_state->bodies.count(body) != 0; }

std::size_t Scene::bodyCount() const { return m_state->bodies.size(); }

std::vector<BodyId> Scene::bodies() const {
  std::vector<BodyId> ids;
  for (const auto& entry : m_state->bodies) ids.push_back(entry.first);
  return ids;
}

std::size_t Scene::tetrahedronCount(BodyId body) const { return m_state->body(body).tets.size() / 4; }

std::size_t Scene::vertexCount(BodyId body) const { return m_state->body(body).numVertices; }

const SceneStats& Scene::stats() const { return m_state->stats; }

std::size_t Scene::deviceBytes() const {
  const State& st = *m_state;
  return st.bodyIds.bytes() + st.bodyFirstTet.bytes() + st.bodyOfTet.bytes() + st.groups.bytes() +
         st.masks.bytes() + st.allowedBits.bytes() + st.tets.bytes() + st.globalOfStored.bytes() + st.positions.bytes() + st.vertexVoxels.bytes() + st.counters.bytes() +
         st.keys.bytes() + st.order.bytes() + st.rankOf.bytes() + st.runEnd.bytes() + st.bodyRunEnd.bytes() + st.runBounds.bytes() + st.voxels.bytes() + st.slots.bytes() + st.entries.bytes() + st.boxColumns.bytes() +
         st.canonical.bytes() + st.runBodies.bytes() + st.pairKeys.bytes() + st.partners.bytes() + st.pairs.bytes() +
         st.normals.bytes() + st.centroids.bytes() + st.depths.bytes() + st.volumes.bytes();
}

std::size_t Scene::deviceBytesBound() const {
  const State& st = *m_state;
  const std::size_t bodies = st.bodies.size();
  return kBytesPerTetrahedron * st.numTets + kBytesPerVertex * st.numVertices +
         bodies * (16 + (bodies + 31) / 32 * 4) + kBytesPerPair * st.largestPairCount + kFixedBytes;
}

}  // namespace vorx
