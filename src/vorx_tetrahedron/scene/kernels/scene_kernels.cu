// The scene's kernels and their launchers: a frame's boxes, the sorted cell
// table, the walk that tests every candidate pair, and the per-pair results.

#include "vorx_tetrahedron/scene/kernels/scene_launchers.hpp"

#include <cstring>

#include "vorx_device/lane_compare.hpp"
#include "vorx_device/sorting.cuh"
#include "vorx_tetrahedron/common/launch_shape.hpp"
#include "vorx_tetrahedron/common/overlap_call.cuh"
#include "vorx_tetrahedron/grid/device/sorted_cells.cuh"
#include "vorx_tetrahedron/narrow_phase/contact_core.cuh"
#include "vorx_tetrahedron/narrow_phase/contact_lanes.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"
#include "vorx_tetrahedron/scene/device/body_map.cuh"

namespace vorx::scene {

using narrow_phase::TetVertices;

namespace {

constexpr unsigned kBlock = 128;
// SelfCollision's values, as BodyFilter::selfMode carries them.
constexpr int kSelfOff = 0;
constexpr int kSelfSkipSharedVertex = 1;
constexpr int kSelfSkipSharedFace = 2;

__device__ __forceinline__ int threadIndex() { return static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x); }

__device__ __forceinline__ TetVertices loadTet(const SceneData& s, int tet) {
  const uint4 t = s.tets[tet];
  return TetVertices{{s.positions[t.x], s.positions[t.y], s.positions[t.z], s.positions[t.w]}};
}

__device__ __forceinline__ void boxOf(const TetVertices& V, float3& lo, float3& hi) {
  lo = V.v[0];
  hi = V.v[0];
  VORX_UNROLL
  for (int k = 1; k < 4; ++k) {
    lo = make_float3(minf(lo.x, V.v[k].x), minf(lo.y, V.v[k].y), minf(lo.z, V.v[k].z));
    hi = make_float3(maxf(hi.x, V.v[k].x), maxf(hi.y, V.v[k].y), maxf(hi.z, V.v[k].z));
  }
}

__device__ __forceinline__ unsigned int floatBits(float v) {
  unsigned int bits;
  memcpy(&bits, &v, sizeof bits);
  return bits;
}

/// Raises *word to value. Bounded: every failed swap saw a larger word.
__device__ __forceinline__ void raiseTo(unsigned int* word, unsigned int value) {
  unsigned int seen = device::loadRelaxed(word);
  while (value > seen) {
    const unsigned int prior = atomicCAS(word, seen, value);
    if (prior == seen) return;
    seen = prior;
  }
}

__device__ __forceinline__ void writeBox(const BoxColumns& c, int i, const Box& box) {
  c.loX[i] = box.lo.x;
  c.loY[i] = box.lo.y;
  c.loZ[i] = box.lo.z;
  c.hiX[i] = box.hi.x;
  c.hiY[i] = box.hi.y;
  c.hiZ[i] = box.hi.z;
}

__device__ __forceinline__ Box boxOfEntry(const BoxColumns& c, int i) {
  return Box{make_float3(c.loX[i], c.loY[i], c.loZ[i]), make_float3(c.hiX[i], c.hiY[i], c.hiZ[i])};
}

/// Bit k set where entry first + k, below end, has a box that overlaps
/// `box`: the six bounds of eight entries at a time, without a branch per
/// entry, which on the host would mispredict on every other overlap.
__device__ __forceinline__ unsigned int overlappingLanes(const BoxColumns& c, int first, int end, const Box& box) {
  static_assert(kBoxLanes == device::kCompareLanes, "a lane group is one lane compare");
  const unsigned int lanes =
      device::bitsOf(device::lanesAtMost(c.loX + first, box.hi.x) & device::lanesAtLeast(c.hiX + first, box.lo.x) &
                     device::lanesAtMost(c.loY + first, box.hi.y) & device::lanesAtLeast(c.hiY + first, box.lo.y) &
                     device::lanesAtMost(c.loZ + first, box.hi.z) & device::lanesAtLeast(c.hiZ + first, box.lo.z));
  const int left = end - first;
  return left >= kBoxLanes ? lanes : lanes & ((1u << left) - 1u);
}

/// Calls f(i) for every entry i of [first, end) whose box overlaps `box`, in order.
template <typename F>
__device__ __forceinline__ void forEachOverlapping(const BoxColumns& c, int first, int end, const Box& box, F&& f) {
  for (int group = first; group < end; group += kBoxLanes) {
    for (unsigned int lanes = overlappingLanes(c, group, end, box); lanes != 0u; lanes &= lanes - 1u) {
      f(group + __ffs(static_cast<int>(lanes)) - 1);
    }
  }
}

/// Whether the pairs of bodies a and b (dense indices) are tested at all.
__device__ __forceinline__ bool bodiesMayMeet(const BodyFilter& f, int a, int b) {
  if (a == b) {
    if (f.selfMode == kSelfOff) return false;
  } else if ((f.groups[a] & f.masks[b]) == 0u || (f.groups[b] & f.masks[a]) == 0u) {
    return false;
  }
  if (f.allowedBits == nullptr) return true;
  const unsigned long long bit = static_cast<unsigned long long>(a) * f.numBodies + b;
  return (f.allowedBits[bit >> 5] >> (bit & 31u)) & 1u;
}

__device__ __forceinline__ int sharedVertices(const uint4& a, const uint4& b) {
  const unsigned int va[4] = {a.x, a.y, a.z, a.w};
  int shared = 0;
  VORX_UNROLL
  for (int k = 0; k < 4; ++k) shared += (va[k] == b.x) + (va[k] == b.y) + (va[k] == b.z) + (va[k] == b.w);
  return shared;
}

/// Whether two tetrahedra of one body (stored indices) are a pair the
/// self-collision mode tests.
__device__ __forceinline__ bool selfPairTested(const SceneData& s, int tetA, int tetB) {
  if (s.filter.selfMode == kSelfSkipSharedVertex) return sharedVertices(s.tets[tetA], s.tets[tetB]) == 0;
  if (s.filter.selfMode == kSelfSkipSharedFace) return sharedVertices(s.tets[tetA], s.tets[tetB]) < 3;
  return true;
}

struct RunOfCell {
  int begin, end;
  int2 bodies;
};

__device__ __forceinline__ RunOfCell runAt(const SceneData& s, int head) {
  return RunOfCell{head, s.runEnd[head], s.runBodies[head]};
}

/// False when every pair of the two runs is between bodies that may not
/// meet: both runs hold one body each, and that pair of bodies is filtered.
__device__ __forceinline__ bool runsMayMeet(const SceneData& s, const RunOfCell& a, const RunOfCell& b) {
  if (a.bodies.x != a.bodies.y || b.bodies.x != b.bodies.y) return true;
  return bodiesMayMeet(s.filter, a.bodies.x, b.bodies.x);
}

/// Candidate pairs of sorted entries, gathered so that the box loops stay
/// tight and the test runs on a batch of them.
struct CandidateBatch {
  static constexpr int kSize = 32;
  int first[kSize];
  int second[kSize];
  int count = 0;
  unsigned long long total = 0;
};

/// Records the colliding pairs of a tested group: partners where the walk
/// answers per tetrahedron, else pair keys, their slots taken with one
/// atomic for the group rather than one per pair, which the other workers'
/// groups would contend for.
__device__ __forceinline__ void recordPairs(const SceneData& s, const int* lesser, const int* greater,
                                            const bool* hit, int count) {
  if (s.partners != nullptr) {
    for (int k = 0; k < count; ++k) {
      if (!hit[k]) continue;
      device::storeRelaxed(&s.partners[lesser[k]], greater[k]);
      device::storeRelaxed(&s.partners[greater[k]], lesser[k]);
    }
    return;
  }
  unsigned long long hits = 0;
  for (int k = 0; k < count; ++k) hits += hit[k] ? 1u : 0u;
  if (hits == 0) return;
  unsigned long long slot = atomicAdd(&s.counters->pairs, hits);
  for (int k = 0; k < count; ++k) {
    if (!hit[k]) continue;
    if (slot < s.pairCapacity) {
      s.pairKeys[slot] = (static_cast<unsigned long long>(static_cast<unsigned int>(lesser[k])) << s.pairKeyShift) |
                         static_cast<unsigned int>(greater[k]);
    }
    ++slot;
  }
}

/// Runs the test on every pair of the batch and records the colliding ones.
/// Each pair is tested with its lesser tetrahedron first, as it is reported:
/// a test's arithmetic is not symmetric in its two arguments, and a pair at
/// the edge of its tolerance must get one answer whichever cell found it.
/// Where lanes pay off, the SAT runs on the batch at once (sat_lanes.cuh).
template <typename Test>
__device__ __forceinline__ void flush(const SceneData& s, const Test& test, CandidateBatch& batch) {
  // On a GPU the pairs go one at a time; a group of eight keeps the arrays short.
  constexpr int kGroup = cuda::kTestsInBatches<Test> ? narrow_phase::kSatBatch : narrow_phase::kSatLanes;
  for (int group = 0; group < batch.count; group += kGroup) {
    const int count = batch.count - group < kGroup ? batch.count - group : kGroup;
    int lesser[kGroup], greater[kGroup];
    const TetVertices* a[kGroup];
    const TetVertices* b[kGroup];
    for (int k = 0; k < count; ++k) {
      const int i = batch.first[group + k];
      const int j = batch.second[group + k];
      const bool inOrder = s.entries[i].tet < s.entries[j].tet;
      lesser[k] = s.entries[inOrder ? i : j].tet;
      greater[k] = s.entries[inOrder ? j : i].tet;
      a[k] = &s.canonical[inOrder ? i : j];
      b[k] = &s.canonical[inOrder ? j : i];
    }
    bool hit[kGroup];
    cuda::testBatch(test, a, b, count, hit);
    recordPairs(s, lesser, greater, hit, count);
  }
  batch.total += batch.count;
  batch.count = 0;
}

template <typename Test>
__device__ __forceinline__ void add(const SceneData& s, const Test& test, CandidateBatch& batch, int i, int j) {
  batch.first[batch.count] = i;
  batch.second[batch.count] = j;
  if (++batch.count == CandidateBatch::kSize) flush(s, test, batch);
}

/// Whether entries i and j (boxes already overlapping) are a pair to test.
/// Answering per tetrahedron, a pair whose two tetrahedra both have a
/// partner adds nothing. A partner once stored stays, so a relaxed read that
/// sees one may skip; one that misses it only tests the pair anyway.
__device__ __forceinline__ bool pairTested(const SceneData& s, int i, const SortedEntry& ei, int j,
                                           const SortedEntry& ej) {
  if (ei.body == ej.body && !selfPairTested(s, s.order[i], s.order[j])) return false;
  return s.partners == nullptr || device::loadRelaxed(&s.partners[ei.tet]) < 0 ||
         device::loadRelaxed(&s.partners[ej.tet]) < 0;
}

/// The candidate pairs i < j within one run. Its entries are in stored
/// order, so each body's entries in it are one stretch, decided at once.
template <typename Test>
__device__ __forceinline__ void testWithinRun(const SceneData& s, const Test& test, const RunOfCell& a,
                                              CandidateBatch& batch) {
  if (!runsMayMeet(s, a, a)) return;
  for (int i = a.begin; i < a.end; ++i) {
    const SortedEntry ei = s.entries[i];
    const Box boxI = boxOfEntry(s.boxes, i);
    for (int first = i + 1; first < a.end;) {
      const int last = s.bodyRunEnd[first];
      if (bodiesMayMeet(s.filter, ei.body, s.entries[first].body)) {
        forEachOverlapping(s.boxes, first, last, boxI, [&](int j) VORX_INLINE_LAMBDA {
          if (pairTested(s, i, ei, j, s.entries[j])) add(s, test, batch, i, j);
        });
      }
      first = last;
    }
  }
}

/// The candidate pairs between run a, whose entries lie within `aBounds`,
/// and another run b. Each stretch of one body of b is decided once against
/// each of a's; an entry of b whose box misses a's bounds is passed over
/// before any entry of a is read.
template <typename Test>
__device__ __forceinline__ void testBetweenRuns(const SceneData& s, const Test& test, const RunOfCell& a,
                                                const Box& aBounds, const RunOfCell& b, CandidateBatch& batch) {
  if (!runsMayMeet(s, a, b)) return;
  for (int firstB = b.begin; firstB < b.end;) {
    const int lastB = s.bodyRunEnd[firstB];
    const int bodyB = s.entries[firstB].body;
    for (int firstA = a.begin; firstA < a.end;) {
      const int lastA = s.bodyRunEnd[firstA];
      if (bodiesMayMeet(s.filter, s.entries[firstA].body, bodyB)) {
        forEachOverlapping(s.boxes, firstB, lastB, aBounds, [&](int j) VORX_INLINE_LAMBDA {
          const SortedEntry ej = s.entries[j];
          forEachOverlapping(s.boxes, firstA, lastA, boxOfEntry(s.boxes, j), [&](int i) VORX_INLINE_LAMBDA {
            if (pairTested(s, i, s.entries[i], j, ej)) add(s, test, batch, i, j);
          });
        });
      }
      firstA = lastA;
    }
    firstB = lastB;
  }
}

/// The run of the cell at (level, x, y, z), where there is one.
__device__ __forceinline__ bool findRun(const SceneData& s, int level, int x, int y, int z, RunOfCell& run) {
  if (!sorted_cells::insideAxis(x) || !sorted_cells::insideAxis(y) || !sorted_cells::insideAxis(z)) return false;
  const int head = sorted_cells::findHead(s.table, sorted_cells::cellKey(sorted_cells::CellCoordinates{level, x, y, z}));
  if (head < 0) return false;
  run = runAt(s, head);
  return true;
}

}  // namespace

/// Every vertex's voxel of the body map.
__global__ void kVertexVoxels(SceneData s) {
  const int v = threadIndex();
  if (v >= s.numVertices) return;
  s.vertexVoxels[v] = packVertexVoxel(s.bodyMap, s.positions[v]);
}

/// A stored tetrahedron's voxel range, from its vertices' voxels: four
/// words, where its box would take four vertices' coordinates and six
/// conversions.
__device__ __forceinline__ VoxelRange voxelsOfTet(const SceneData& s, int t) {
  const uint4 tet = s.tets[t];
  const int packed[4] = {s.vertexVoxels[tet.x], s.vertexVoxels[tet.y], s.vertexVoxels[tet.z], s.vertexVoxels[tet.w]};
  return voxelsOfVertices(packed);
}

/// The group of stored tetrahedra [first, end) that thread g handles.
__device__ __forceinline__ bool groupOfThread(const SceneData& s, int& first, int& end) {
  first = threadIndex() * kTetsPerMapGroup;
  if (first >= s.numTets) return false;
  end = first + kTetsPerMapGroup < s.numTets ? first + kTetsPerMapGroup : s.numTets;
  return true;
}

/// Each tetrahedron's voxel range into the body map and (packed) into
/// entryFlags, which kFlagEntries replaces by the flag. Stored along a
/// Morton curve, consecutive tetrahedra of a group often lie within the
/// voxels their predecessor marked; those are not marked again.
__global__ void kGroupVoxels(SceneData s) {
  int first, end;
  if (!groupOfThread(s, first, end)) return;
  VoxelRange marked{1, 1, 1, 0, 0, 0};  // empty: holds no range
  int markedBody = -1;
  for (int t = first; t < end; ++t) {
    const VoxelRange voxels = voxelsOfTet(s, t);
    const int body = s.bodyOfTet[t];
    if (body != markedBody || !holds(marked, voxels)) {
      markVoxels(s.bodyMap, voxels, body);
      marked = voxels;
      markedBody = body;
    }
    s.entryFlags[t] = packVoxels(voxels);
  }
}

/// Flags the tetrahedra that may be in a pair, and raises the frame's
/// largest box side to theirs; the device gathers their indices, in order,
/// into the keys. A group of one body whose voxels together meet no other
/// body is left out at once, as most are; the others' tetrahedra are
/// decided one by one, as they would be anyway.
__global__ void kFlagEntries(SceneData s) {
  int first, end;
  if (!groupOfThread(s, first, end)) return;
  const int body = s.bodyOfTet[first];
  // A body's tetrahedra are stored together: first and last of one body, all are.
  if (body == s.bodyOfTet[end - 1] && !bodiesMayMeet(s.filter, body, body)) {
    VoxelRange around = unpackVoxels(s.entryFlags[first]);
    for (int t = first + 1; t < end; ++t) around = unite(around, unpackVoxels(s.entryFlags[t]));
    if (aloneInVoxels(s.bodyMap, around, body)) {
      for (int t = first; t < end; ++t) s.entryFlags[t] = 0;
      return;
    }
  }
  for (int t = first; t < end; ++t) {
    const int tetBody = s.bodyOfTet[t];
    const bool alone = !bodiesMayMeet(s.filter, tetBody, tetBody) &&
                       aloneInVoxels(s.bodyMap, unpackVoxels(s.entryFlags[t]), tetBody);
    s.entryFlags[t] = alone ? 0 : 1;
    if (alone) continue;
    float3 lo, hi;
    boxOf(loadTet(s, t), lo, hi);
    raiseTo(&s.counters->largestExtentBits, floatBits(maxf(hi.x - lo.x, maxf(hi.y - lo.y, hi.z - lo.z))));
  }
}

/// Each entry's cell key, in place of its tetrahedron index, which moves to
/// `order`; the levels that hold cells.
__global__ void kCellKeys(SceneData s) {
  const int i = threadIndex();
  if (i >= s.numEntries) return;
  const int t = static_cast<int>(s.keys[i]);
  float3 lo, hi;
  boxOf(loadTet(s, t), lo, hi);
  const sorted_cells::CellCoordinates cell = sorted_cells::cellOfBox(lo, hi, s.levels);
  s.keys[i] = sorted_cells::cellKey(cell);
  s.order[i] = t;
  const unsigned int bit = 1u << cell.level;
  if ((device::loadRelaxed(&s.counters->levelMask) & bit) == 0u) atomicOr(&s.counters->levelMask, bit);
}

/// Entries in key order with their boxes and canonical vertices.
__global__ void kSortedEntries(SceneData s) {
  const int i = threadIndex();
  if (i >= s.numEntries) return;
  const int tet = s.order[i];
  const TetVertices vertices = loadTet(s, tet);
  Box box;
  boxOf(vertices, box.lo, box.hi);
  writeBox(s.boxes, i, box);
  // The lane groups read up to kBoxLanes - 1 entries past the end, and drop them.
  if (i < kBoxLanes - 1) writeBox(s.boxes, s.numEntries + i, box);
  const int global = s.globalOfStored[tet];
  s.entries[i] = SortedEntry{s.bodyOfTet[tet], global};
  s.canonical[i] = narrow_phase::canonicalOrder(vertices);
  s.rankOf[global] = i;
}

/// At each run's head: the run's end, its least and greatest body, the box
/// around its entries, and each body's stretch of it.
__global__ void kRunSummaries(SceneData s) {
  const int i = threadIndex();
  if (i >= s.numEntries) return;
  if (i > 0 && s.keys[i - 1] == s.keys[i]) return;
  Box bounds = boxOfEntry(s.boxes, i);
  int least = s.entries[i].body;
  int greatest = least;
  int end = i + 1;
  for (; end < s.numEntries && s.keys[end] == s.keys[i]; ++end) {
    const int body = s.entries[end].body;
    least = body < least ? body : least;
    greatest = body > greatest ? body : greatest;
    const Box e = boxOfEntry(s.boxes, end);
    bounds.lo = make_float3(minf(bounds.lo.x, e.lo.x), minf(bounds.lo.y, e.lo.y), minf(bounds.lo.z, e.lo.z));
    bounds.hi = make_float3(maxf(bounds.hi.x, e.hi.x), maxf(bounds.hi.y, e.hi.y), maxf(bounds.hi.z, e.hi.z));
  }
  s.runEnd[i] = end;
  s.runBodies[i] = make_int2(least, greatest);
  s.runBounds[i] = bounds;
  atomicAdd(&s.counters->cells, 1ull);
  for (int first = i; first < end;) {
    const int body = s.entries[first].body;
    int last = first + 1;
    while (last < end && s.entries[last].body == body) ++last;
    for (int k = first; k < last; ++k) s.bodyRunEnd[k] = last;
    first = last;
  }
}

__global__ void kInsertHeads(SceneData s) {
  const int i = threadIndex();
  if (i >= s.numEntries) return;
  if (i > 0 && s.keys[i - 1] == s.keys[i]) return;
  sorted_cells::insertHead(s.table, i);
}

/// One thread per cell (at its run's head): the pairs within the cell, with
/// its 13 forward neighbours, and with the cells of every coarser level that
/// holds cells around the cell's entries (the invariant in
/// sorted_cell_keys.hpp). At a coarser level of cell edge c', an entry of
/// the cell can meet only boxes whose lower corner lies in
/// [lo - c', hi] of the cell's entries' bounds along every axis: usually two
/// cells per axis, not the three that the cell's own place allows.
template <typename Test>
__global__ void __launch_bounds__(kBlock) kWalkCells(SceneData s, Test test) {
  const int head = threadIndex();
  if (head >= s.numEntries) return;
  if (head > 0 && s.keys[head - 1] == s.keys[head]) return;
  const RunOfCell own = runAt(s, head);
  const Box bounds = s.runBounds[head];
  const sorted_cells::CellCoordinates cell = sorted_cells::cellOfKey(s.keys[head]);
  CandidateBatch batch;

  testWithinRun(s, test, own, batch);
  for (int k = 0; k < 13; ++k) {
    int dx, dy, dz;
    sorted_cells::forwardOffset(k, dx, dy, dz);
    RunOfCell other;
    if (findRun(s, cell.level, cell.x + dx, cell.y + dy, cell.z + dz, other)) {
      testBetweenRuns(s, test, own, bounds, other, batch);
    }
  }
  const unsigned int levelMask = s.counters->levelMask;
  const float3 origin = s.levels.origin;
  for (int level = cell.level + 1; level < s.levels.count; ++level) {
    if (((levelMask >> level) & 1u) == 0u) continue;
    const int exponent = s.levels.finestExponent + level;
    const int x0 = sorted_cells::axisCell(bounds.lo.x, origin.x, exponent) - 1;
    const int y0 = sorted_cells::axisCell(bounds.lo.y, origin.y, exponent) - 1;
    const int z0 = sorted_cells::axisCell(bounds.lo.z, origin.z, exponent) - 1;
    const int x1 = sorted_cells::axisCell(bounds.hi.x, origin.x, exponent);
    const int y1 = sorted_cells::axisCell(bounds.hi.y, origin.y, exponent);
    const int z1 = sorted_cells::axisCell(bounds.hi.z, origin.z, exponent);
    for (int z = z0; z <= z1; ++z) {
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          RunOfCell other;
          if (findRun(s, level, x, y, z, other)) testBetweenRuns(s, test, own, bounds, other, batch);
        }
      }
    }
  }
  flush(s, test, batch);
  if (batch.total != 0) atomicAdd(&s.counters->candidates, batch.total);
}

/// Pairs per thread of kExpandPairs: where lanes pay off, a batch of
/// contacts computed at once (contact_lanes.cuh); on a GPU, one.
inline constexpr int kPairsPerExpansion = device::kArraysOfLanesPayOff ? narrow_phase::kContactBatch : 1;

/// Pairs k of the sorted pair keys as (body id, tetrahedron) twice, with
/// their contacts and intersection volumes where asked.
__global__ void kExpandPairs(SceneData s, int numPairs, int4* pairs, float3* normals, float* depths,
                             float* volumes, float3* centroids) {
  const int first = threadIndex() * kPairsPerExpansion;
  if (first >= numPairs) return;
  const int count = numPairs - first < kPairsPerExpansion ? numPairs - first : kPairsPerExpansion;
  const TetVertices* a[kPairsPerExpansion];
  const TetVertices* b[kPairsPerExpansion];
  for (int p = 0; p < count; ++p) {
    const int k = first + p;
    const unsigned long long key = s.pairKeys[k];
    const int tetA = static_cast<int>(key >> s.pairKeyShift);
    const int tetB = static_cast<int>(key & ((1ull << s.pairKeyShift) - 1ull));
    const int bodyA = s.bodyOfTet[tetA];
    const int bodyB = s.bodyOfTet[tetB];
    pairs[k] = make_int4(s.bodyIds[bodyA], tetA - s.bodyFirstTet[bodyA], s.bodyIds[bodyB],
                         tetB - s.bodyFirstTet[bodyB]);
    // The canonical vertices the walk tested, in this frame's table.
    a[p] = &s.canonical[s.rankOf[tetA]];
    b[p] = &s.canonical[s.rankOf[tetB]];
  }
  if (normals != nullptr) {
    narrow_phase::LeastTranslation contact[kPairsPerExpansion];
    narrow_phase::leastTranslationBatch(a, b, count, contact);
    for (int p = 0; p < count; ++p) {
      normals[first + p] = contact[p].normal;
      depths[first + p] = contact[p].depth;
    }
  }
  if (volumes != nullptr) {
    narrow_phase::IntersectionVolume overlap[kPairsPerExpansion];
    narrow_phase::intersectionVolumeBatch(a, b, count, overlap);
    for (int p = 0; p < count; ++p) {
      volumes[first + p] = overlap[p].volume;
      centroids[first + p] = overlap[p].centroid;
    }
  }
}

namespace {
dim3 gridFor(int items) { return dim3(blocksFor(static_cast<unsigned>(items), kBlock)); }
int mapGroups(const SceneData& s) { return (s.numTets + kTetsPerMapGroup - 1) / kTetsPerMapGroup; }
}  // namespace

void launchBodyMap(const SceneData& s) {
  device::launch<kVertexVoxels>(gridFor(s.numVertices), dim3(kBlock), s);
  device::launch<kGroupVoxels>(gridFor(mapGroups(s)), dim3(kBlock), s);
}

int selectEntries(const SceneData& s) {
  device::launch<kFlagEntries>(gridFor(mapGroups(s)), dim3(kBlock), s);
  return device::selectFlagged(s.entryFlags, s.numTets, s.keys);
}

void launchCellKeys(const SceneData& s) { device::launch<kCellKeys>(gridFor(s.numEntries), dim3(kBlock), s); }

void launchSortedEntries(const SceneData& s) {
  device::launch<kSortedEntries>(gridFor(s.numEntries), dim3(kBlock), s);
  device::launch<kRunSummaries>(gridFor(s.numEntries), dim3(kBlock), s);
}

void sortCellKeys(const SceneData& s) { device::sortByKey(s.keys, s.order, s.numEntries); }

void sortPairKeys(const SceneData& s, int numPairs) { device::sortKeys(s.pairKeys, numPairs); }

void launchInsertHeads(const SceneData& s) {
  device::launch<kInsertHeads>(gridFor(s.numEntries), dim3(kBlock), s);
}

void launchWalkCells(const SceneData& s, const NarrowPhaseChoice& narrow) {
  cuda::withOverlapCall<cuda::InlinedCanonicalSat>(narrow, [&](auto test) {
    device::launch<kWalkCells<decltype(test)>>(gridFor(s.numEntries), dim3(kBlock), s, test);
  });
}

void launchExpandPairs(const SceneData& s, int numPairs, int4* pairs, float3* normals, float* depths,
                       float* volumes, float3* centroids) {
  const int threads = (numPairs + kPairsPerExpansion - 1) / kPairsPerExpansion;
  device::launch<kExpandPairs>(gridFor(threads), dim3(kBlock), s, numPairs, pairs, normals, depths, volumes,
                               centroids);
}

}  // namespace vorx::scene
