/*
 * Runs the per-frame GPU hash-grid check between two tetrahedral meshes and between each mesh and
 * itself. computeDataGlobal sets both objects' half cell sizes and m_buildLevels, which init, the
 * sizing logs and every check read. init or initWithTable then allocates the device record, the
 * per-object ranked buffers and a pooled bucket table. Each checkCollision leases a table with a
 * fresh stamp and uploads the host record m_data. It populates the grid, then runs either the
 * pair-list path (collect, sort, unique, narrow phase) or the no-pairs walk, and copies the device
 * counters into m_report. Kernels that read d_data only see host edits of m_data after
 * memcpyGridData or a targeted copy.
 */
#include "vorx_tetrahedron/grid/grid_cuda.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "vorx_tetrahedron/bounding/bounding_box.hpp"
#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/device_timer.hpp"
#include "vorx_tetrahedron/common/host_globals.hpp"
#include "vorx_tetrahedron/common/launch_policy.hpp"
#include "vorx_tetrahedron/common/log.hpp"
#include "vorx_tetrahedron/grid/kernels/grid_launchers.hpp"
#include "vorx_tetrahedron/grid/device/grid_levels.cuh"
#include "vorx_tetrahedron/grid/grid_sizing.hpp"
#include "vorx_tetrahedron/grid/grid_sort.hpp"
#include "vorx_tetrahedron/narrow_phase/overlap_tests.hpp"

namespace vorx {

namespace {

// Wraps blocksFor's block count in a one-dimensional launch grid so each launch below can pass it
// directly.
dim3 blocksOver(unsigned int items, unsigned int threads) { return dim3(blocksFor(items, threads)); }

// Longest edge of an axis-aligned box, e.g. lo (0,0,0) and hi (2,5,3) give 5.
float largestSide(const float3& lo, const float3& hi) {
  return std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z));
}

/// The largest coordinate of the box maximum minus the smallest of its minimum.
float boxDimension(const CollObjCuda& object) {
  const float3& lo = object.minBox;
  const float3& hi = object.maxBox;
  // E.g. lo (1,-2,0) and hi (4,3,6) give 6 - (-2) = 8, more than the longest side of 6, because
  // the maximum and minimum may come from different axes.
  return std::max(hi.x, std::max(hi.y, hi.z)) - std::min(lo.x, std::min(lo.y, lo.z));
}

void printMemory(std::ostream& out, const char* suffix) {
  std::size_t free = 0;
  std::size_t total = 0;
  cudaMemGetInfo(&free, &total);
  // Shifting by 20 turns bytes into whole mebibytes, truncating: 3,670,016 bytes prints 3.
  out << "free " << (free >> 20) << " out of " << (total >> 20) << suffix << std::endl;
}

/// The cells one object needs at one level, as the layered sizing prints them.
void printLayerDemand(std::ostream& out, const char* which, const CollObjCuda& object, float halfCell, int level) {
  const float extent = boxDimension(object);
  const float cell = cellEdge(halfCell, level);
  // The quotient is fractional, the number of this level's cells the object's extent spans.
  out << which << " object - number of cells necessary in level " << level << ": " << extent / cell
            << std::endl;
  out << "dimension: " << extent << " cell size: " << cell << std::endl;
}

}  // namespace

GridCuda::GridCuda(CollObjCuda* objA, CollObjCuda* objB) : m_objA(objA), m_objB(objB) {
  // Both pointers are stored unowned; the header requires the objects to outlive the grid.
  if (objA == nullptr || objB == nullptr) throw std::invalid_argument("GridCuda: both objects are needed");
  // Grid entries name their object by id, which indexes d_objects and halfCell.
  if (objA->m_data.objectId != 0 || objB->m_data.objectId != 1) {
    throw std::invalid_argument("GridCuda: object A must have id 0 and object B id 1");
  }
  // Grid entries and pairs hold ranks as 32-bit signed integers.
  if (objA->m_data.numIndices > static_cast<unsigned>(INT_MAX) ||
      objB->m_data.numIndices > static_cast<unsigned>(INT_MAX)) {
    throw std::length_error("GridCuda: a mesh of more than 2^31 - 1 tetrahedra");
  }
}

GridCuda::~GridCuda() = default;

// Returns the device time of the whole lambda, so the histogram passes, the sizing and both
// uploads are all counted.
float GridCuda::computeDataGlobal() {
  return timeOnDevice([&] {
    m_objA->computeAxisAndHistogram();
    m_objB->computeAxisAndHistogram();
    const float a = grid_sizing::baseExtent(m_objA->minAxis, m_objA->maxAxis,
                                            largestSide(m_objA->minBox, m_objA->maxBox));
    const float ownB = grid_sizing::baseExtent(m_objB->minAxis, m_objB->maxAxis,
                                               largestSide(m_objB->minBox, m_objB->maxBox));
    // B's base is not its own extent but that extent passed through snapToLattice against A's
    // base, so the two grids' cell sizes are tied to each other.
    const float b = grid_sizing::snapToLattice(a, ownB);
    // The larger of the two level counts, so the layered table reserves a layer for every level
    // either object needs.
    m_buildLevels = std::max(grid_sizing::levelCount(a, m_objA->maxAxis), grid_sizing::levelCount(b, m_objB->maxAxis));
    m_data.numLevels = m_buildLevels;
    // The grid keeps the bases in its own record for its whole life, so
    // cells keep their size while the per-frame box passes rewrite the
    // objects' extents. The objects' records show them in the build frame
    // too (d_gridMinAxis), for callers that read the base there.
    m_data.halfCell[0] = 0.5f * a;
    m_data.halfCell[1] = 0.5f * b;
    logStream(log) << "MinA: " << m_data.halfCell[0] << std::endl;
    logStream(log) << "MinB: " << m_data.halfCell[1] << std::endl;
    cudaMemcpy(m_objA->m_data.d_gridMinAxis, &m_data.halfCell[0], sizeof(float), cudaMemcpyHostToDevice);
    cudaMemcpy(m_objB->m_data.d_gridMinAxis, &m_data.halfCell[1], sizeof(float), cudaMemcpyHostToDevice);
  });
}

void GridCuda::init(int mode) {
  // allocateRecords must come first: it sets bucketSize, which allocate's size log and
  // BucketTablePool::acquire read.
  allocateRecords(mode);
  if (grid_sizing::isUniformMode(mode)) {
    // In uniform modes gridSize and levelSize are equal, so every level indexes the same bucket
    // range, unlike the layered branch below.
    m_data.gridSize = grid_sizing::kUniformBuckets;
    m_data.levelSize = grid_sizing::kUniformBuckets;
    createHierarchyGridUniform();
    return;
  }
  // Logging only; nothing here changes the grid's sizes.
  for (int level = 0; level < m_buildLevels; ++level) {
    printLayerDemand(logStream(log), "first", *m_objA, m_data.halfCell[0], level);
    printLayerDemand(logStream(log), "second", *m_objB, m_data.halfCell[1], level);
    logStream(log) << std::endl;
  }
  m_data.levelSize = grid_sizing::kLayerBuckets;
  // At most kMaxGridLevels layers of 131,101 buckets: far inside int.
  m_data.gridSize = m_buildLevels * grid_sizing::kLayerBuckets;
  createHierarchyGridLayered();
}

void GridCuda::initWithTable(int mode, int gridSize, int levelSize) {
  // Rejects empty tables before anything is allocated; this path skips the sizing logs and sets
  // the sizes directly.
  if (gridSize < 1 || levelSize < 1) throw std::invalid_argument("initWithTable: the table needs buckets");
  allocateRecords(mode);
  m_data.gridSize = gridSize;
  m_data.levelSize = levelSize;
  allocate();
}

void GridCuda::allocateRecords(int mode) {
  m_data.hashMode = mode;
  m_data.bucketSize = grid_sizing::kBucketSize;
  // A two-entry device array of object records, indexed by the object id that the constructor
  // pinned to 0 and 1.
  VORX_CHECK_CUDA(cudaMalloc((void**)&m_data.d_objects, 2 * sizeof(CollObjCuda::CollObjData*)));
  m_objects.adopt(m_data.d_objects, 2);
  CollObjCuda::CollObjData* records[2] = {m_objA->d_data, m_objB->d_data};
  // Entry 0 is A's record and entry 1 B's, matching those ids.
  cudaMemcpy(m_data.d_objects, records, sizeof(records), cudaMemcpyHostToDevice);
  // The shared counter record that resetCounter, readCounter and readStatus address.
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_status), sizeof(GridStatus)));
  m_status.adopt(m_data.d_status, 1);
  allocateRankedBuffers(0, *m_objA);
  allocateRankedBuffers(1, *m_objB);
}

// What the grid keeps per object and rank, and the ranks themselves.
void GridCuda::allocateRankedBuffers(int id, CollObjCuda& object) {
  // Every array below except the occupancy map holds one entry per tetrahedron; the constructor's
  // limit keeps count within INT_MAX.
  const std::size_t count = object.m_data.numIndices;
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_boxes[id]), count * sizeof(StoredBox)));
  m_boxes[id].adopt(m_data.d_boxes[id], count);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_packed[id]), count * sizeof(PackedTetrahedron)));
  m_packed[id].adopt(m_data.d_packed[id], count);
  m_mayMeetOther[id] = DeviceBuffer<unsigned char>::allocate(count);
  m_data.d_mayMeetOther[id] = m_mayMeetOther[id].get();
  int* order = nullptr;
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&order), count * sizeof(int)));
  m_order[id].adopt(order, count);
  m_data.d_order[id] = order;
  // The rank order must be complete before launchRankTetrahedra reads it.
  computeSpatialOrder(object, order);
  m_occupancy[id] = DeviceBuffer<unsigned int>::allocate(kOccupancyWords);
  m_data.d_occupancy[id] = m_occupancy[id].get();
  m_rankedTets[id] = DeviceBuffer<uint4>::allocate(count);
  m_data.d_rankedTets[id] = m_rankedTets[id].get();
  constexpr unsigned int kThreads = 256;
  cuda::launchRankTetrahedra(blocksOver(static_cast<unsigned>(count), kThreads), dim3(kThreads), object.d_data, order,
                             m_rankedTets[id].get());
  // Waits so the ranked tetrahedra exist before the other object's buffers or any check are built.
  device::synchronize();
}

// Ranks follow the Morton order of the tetrahedra's centres in the build
// frame. Meshes deform smoothly, so the order stays spatially coherent in
// later frames; it only has to be a permutation to be correct.
void GridCuda::computeSpatialOrder(CollObjCuda& object, int* order) {
  const unsigned int count = object.m_data.numIndices;
  auto codes = DeviceBuffer<unsigned int>::allocate(count);
  constexpr unsigned int kThreads = 256;
  // Fills one code per tetrahedron and the starting order that sortByCode then permutes.
  cuda::launchSpatialCodes(blocksOver(count, kThreads), dim3(kThreads), object.d_data, codes.get(), order);
  // Waits so the codes are complete before sorting reads them.
  device::synchronize();
  sortByCode(codes.get(), order, static_cast<int>(count));
}

// The uniform and layered paths allocate alike; they differ only in the sizes init set beforehand.
void GridCuda::createHierarchyGridUniform() { allocate(); }

void GridCuda::createHierarchyGridLayered() { allocate(); }

void GridCuda::allocate() {
  printMemory(logStream(log), "");
  logStream(log) << "attempting to allocate " << (grid_sizing::tableBytes(m_data.gridSize, m_data.bucketSize) >> 20)
            << " mb" << std::endl;
  // The tables come from the pool of this size, one per check (leaseTable);
  // the first check of a process allocates one.
  m_tables = BucketTablePool::acquire(m_data.gridSize, m_data.bucketSize);
  // No table is leased yet; each check's leaseTable names one.
  m_data.d_grid = nullptr;
  printMemory(logStream(log), " after hierarchy grid allocation");
  // The device record only exists from here on, so memcpyGridData and setFrame need allocate to
  // have run.
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&d_data), sizeof(GridData)));
  m_record.adopt(d_data, 1);
  memcpyGridData();
  // A new table arrives zeroed, which reads as unclaimed, and a leased one
  // holds only other frames' buckets: either way nothing needs clearing.
  m_objA->resetIndicesCollision();
  m_objB->resetIndicesCollision();
  printMemory(logStream(log), "");
}

// The grid's record names the leased table and a stamp of that table that
// no check has used: buckets of earlier checks, this grid's or another's,
// read as empty.
BucketTablePool::Lease GridCuda::leaseTable() {
  BucketTablePool::Lease lease = m_tables->lease();
  // Callers keep the returned lease in a local for the whole check or initialisation that uses the
  // table.
  m_data.d_grid = lease.table().buckets();
  m_data.frame = lease.table().nextStamp();
  return lease;
}

void GridCuda::memcpyGridData() {
  // Overwrites every device field, including frame, with the host copy.
  VORX_CHECK_CUDA(cudaMemcpy(d_data, &m_data, sizeof(GridData), cudaMemcpyHostToDevice));
}

void GridCuda::setFrame(int frame) {
  // The host copy follows, so that a later upload of the whole record keeps the frame.
  m_data.frame = frame;
  // Copies only the frame field, leaving the rest of the device record as it was.
  cudaMemcpy(&d_data->frame, &frame, sizeof(int), cudaMemcpyHostToDevice);
}

void GridCuda::initializeHierarchialGridsGlobal() {
  const BucketTablePool::Lease lease = leaseTable();
  // Uploads the new table and stamp before the kernel and any later reader of d_data use them.
  memcpyGridData();
  const unsigned int size = static_cast<unsigned int>(m_data.gridSize);
  // Below 256 buckets a fixed 16 × 16 launch gives 256 threads, enough to cover any table this
  // small.
  if (size < 256) {
    cuda::launchInitializeHierarchialGrids(dim3(16), dim3(16), m_data);
  } else {
    cuda::launchInitializeHierarchialGrids(blocksOver(size, 512), dim3(512), m_data);
  }
  device::synchronize();
  m_objA->resetIndicesCollision();
  m_objB->resetIndicesCollision();
}

// Reads the box pass stored by the last checkCollision, not a fresh one.
bool GridCuda::objBBoxOverlap() { return m_frameBoxes.overlap(); }

std::uint64_t GridCuda::ownBytes() const {
  std::uint64_t bytes = m_record.bytes() + m_objects.bytes() + m_status.bytes() + m_pairs.bytes();
  for (const int id : {0, 1}) {
    bytes += m_boxes[id].bytes() + m_order[id].bytes() + m_rankedTets[id].bytes() + m_occupancy[id].bytes() +
             m_packed[id].bytes() + m_mayMeetOther[id].bytes();
  }
  return bytes;
}

std::uint64_t GridCuda::ownBytesBound(std::uint64_t tetrahedra, std::uint64_t mostCandidatePairs) {
  constexpr std::uint64_t kBytesPerTetrahedron = 128;
  // 96 << 10 is 98,304 bytes.
  constexpr std::uint64_t kFixedBytes = 96 << 10;
  // Compilation fails if the per-tetrahedron arrays grow past the 128 bytes the bound charges; the
  // occupancy maps fall under kFixedBytes.
  static_assert(sizeof(StoredBox) + sizeof(int) + sizeof(uint4) + sizeof(PackedTetrahedron) + sizeof(unsigned char) <=
                    kBytesPerTetrahedron,
                "a grid's per-tetrahedron arrays outgrew the bound it states");
  // The 4 per tetrahedron and the 1.25 × count + 1,024 slack mirror collectPairs' first size and
  // growPairs. E.g. 10,000 tetrahedra and 30,000 pairs: listed 40,000, slots 51,024, total
  // 1,280,000 + 408,192 + 98,304 = 1,786,496 bytes.
  const std::uint64_t listed = std::max(4 * tetrahedra, mostCandidatePairs);
  const std::uint64_t pairSlots = listed + listed / 4 + 1024;
  return kBytesPerTetrahedron * tetrahedra + sizeof(int2) * pairSlots + kFixedBytes;
}

// The levels follow the frame's largest tetrahedra: each object's top level
// is the level of its largest one in its own grid, so that every tetrahedron
// it stores this frame lies at or below it, and walks through its grid stop
// there (grid_query.cuh).
void GridCuda::setLevelsForFrame() {
  m_data.topLevel[0] = gridLevelOf(m_objA->maxAxis, m_data.halfCell[0]);
  m_data.topLevel[1] = gridLevelOf(m_objB->maxAxis, m_data.halfCell[1]);
  // numLevels never falls below the build count but rises when a tetrahedron outgrows the build
  // frame's largest: build 3 with top levels 4 and 2 gives 4. Only m_data changes here; the caller
  // uploads it.
  m_data.numLevels = std::max({m_buildLevels, m_data.topLevel[0], m_data.topLevel[1]});
}

// Zeroes every counter, including the lost insertions and skipped tetrahedra that readStatus
// reports.
void GridCuda::resetStatus() { cudaMemset(m_data.d_status, 0, sizeof(GridStatus)); }

// A failed reset would leave a count of an earlier search in place; like the
// CUDA error checks, it ends the process.
void GridCuda::resetCounter(unsigned int GridStatus::*counter) {
  // The member pointer picks one field's device address, so the other counters keep their values.
  VORX_CHECK_CUDA(cudaMemset(&(m_data.d_status->*counter), 0, sizeof(unsigned int)));
}

unsigned int GridCuda::readCounter(unsigned int GridStatus::*counter) const {
  unsigned int value = 0;
  cudaMemcpy(&value, &(m_data.d_status->*counter), sizeof(unsigned int), cudaMemcpyDeviceToHost);
  return value;
}

// Copies the whole counter record at once; only lost insertions produce a warning, while skipped
// tetrahedra are just recorded.
void GridCuda::readStatus() {
  GridStatus status{};
  cudaMemcpy(&status, m_data.d_status, sizeof(GridStatus), cudaMemcpyDeviceToHost);
  m_report.numLostInsertions = status.lostInsertions;
  m_report.numSkippedTetrahedra = status.skippedTetrahedra;
  if (status.lostInsertions != 0) {
    std::fprintf(stderr,
                 "quorvel grid: %u insertions found no free bucket within the probe limit; pairs in their cells "
                 "can be missed this frame\n",
                 status.lostInsertions);
  }
}

void GridCuda::growPairs(std::size_t count) {
  // E.g. 50,000 pairs give 50,000 + 12,500 + 1,024 = 63,524 slots. The old list is replaced
  // without copying, which is why collectPairs reruns the search.
  const std::size_t capacity = count + count / 4 + 1024;
  int2* pairs = nullptr;
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&pairs), capacity * sizeof(int2)));
  m_pairs.adopt(pairs, capacity);
}

// The counter runs past the list's end and the kernels write nothing there,
// so an overflow loses nothing but time: the list grows to the count and the
// search runs once more.
template <typename Search>
int GridCuda::collectPairs(Search&& search) {
  if (m_pairs.size() == 0) {
    // First size: 4 per tetrahedron of both meshes, e.g. 10,000 and 6,000 give growPairs(64,000),
    // that is 81,024 slots.
    growPairs(4 * (static_cast<std::size_t>(m_objA->m_data.numIndices) + m_objB->m_data.numIndices));
  }
  // The kernels add to these counters, so both must be zeroed before every run or a rerun would
  // count twice.
  resetCounter(&GridStatus::candidatePairs);
  resetCounter(&GridStatus::cellMeetings);
  search();
  unsigned int count = readCounter(&GridStatus::candidatePairs);
  // A count equal to the capacity fits exactly and needs no rerun.
  if (count > m_pairs.size()) {
    // The counter is unsigned 32-bit; the check keeps the later cast to int from going negative.
    if (count > static_cast<unsigned int>(INT_MAX)) {
      throw std::length_error("quorvel grid: more than 2^31 candidate pairs in one frame");
    }
    growPairs(count);
    resetCounter(&GridStatus::candidatePairs);
    resetCounter(&GridStatus::cellMeetings);
    search();
    count = readCounter(&GridStatus::candidatePairs);
  }
  // The peak feeds mostCandidatePairs and, through it, ownBytesBound's estimate.
  m_mostCandidatePairs = std::max<std::uint64_t>(m_mostCandidatePairs, count);
  return static_cast<int>(count);
}

void GridCuda::populateGridGlobal(unsigned int threads, bool selfCollision) {
  requireBlockSize(threads);
  const float3 lo = m_frameBoxes.lo;
  const float3 hi = m_frameBoxes.hi;
  // Zeroed first so that, if the timed step throws, the report holds no time left from an earlier
  // check.
  m_report.timePopulate = 0.0f;
  m_report.timePopulate = timeOnDevice([&] {
    // The occupancy maps start empty every frame, and every store launch comes before the populate
    // launches.
    for (int id : {0, 1}) cudaMemset(m_occupancy[id].get(), 0, m_occupancy[id].bytes());
    for (CollObjCuda* object : {m_objA, m_objB}) {
      cuda::launchStoreTetrahedra(blocksOver(object->m_data.numIndices, threads), dim3(threads), m_data,
                                  object->d_data, lo, hi, selfCollision);
    }
    cuda::launchPopulateGrid(blocksOver(m_objA->m_data.numIndices, threads), dim3(threads), m_data, m_objA->d_data,
                             lo, hi, selfCollision);
    cuda::launchPopulateGrid(blocksOver(m_objB->m_data.numIndices, threads), dim3(threads), m_data, m_objB->d_data,
                             lo, hi, selfCollision);
    device::synchronize();
  });
}

void GridCuda::findAllPairsHierarchicalGlobal(unsigned int threads) {
  requireBlockSize(threads);
  m_report.timeFindPairs = 0.0f;
  m_report.timeFindPairs = timeOnDevice([&] {
    collectPairs([&] {
      const auto capacity = static_cast<unsigned int>(std::min<std::size_t>(m_pairs.size(), UINT_MAX));
      const unsigned int searchThreads = PairSearchPolicy::threadsFor(threads);
      // A's tetrahedra search B's grid with the flag true, then B's search A's with it false. Both
      // append to one list through the shared counter, and the capacity is clamped to fit the
      // unsigned kernel argument.
      cuda::launchFindAllPairs(blocksOver(m_objA->m_data.numIndices, searchThreads), dim3(searchThreads), m_data,
                               m_objA->d_data, m_objB->d_data, true, m_pairs.get(), capacity);
      VORX_CHECK_CUDA(device::synchronize());
      cuda::launchFindAllPairs(blocksOver(m_objB->m_data.numIndices, searchThreads), dim3(searchThreads), m_data,
                               m_objB->d_data, m_objA->d_data, false, m_pairs.get(), capacity);
      device::synchronize();
    });
  });
}

void GridCuda::findAllPairsSelfCollisions(bool first, unsigned int threads) {
  requireBlockSize(threads);
  CollObjCuda* object = first ? m_objA : m_objB;
  collectPairs([&] {
    const auto capacity = static_cast<unsigned int>(std::min<std::size_t>(m_pairs.size(), UINT_MAX));
    const unsigned int searchThreads = PairSearchPolicy::threadsFor(threads);
    cuda::launchFindAllPairs(blocksOver(object->m_data.numIndices, searchThreads), dim3(searchThreads), m_data,
                             object->d_data, object->d_data, true, m_pairs.get(), capacity);
    device::synchronize();
  });
}

void GridCuda::cleanUpColPairsAndLaunchColDet(int type, unsigned int threads) {
  int count = 0;
  int unique = 0;
  m_report.timeCleanUp = 0.0f;
  m_report.timeCleanUp = timeOnDevice([&] {
    // The counter can exceed the list after an overflow, so only the entries the list holds are
    // cleaned.
    count = static_cast<int>(std::min<std::size_t>(readCounter(&GridStatus::candidatePairs), m_pairs.size()));
    // The narrow phase below reads only the first unique entries that this returns.
    unique = sortAndUniquePairs(m_pairs.get(), count);
    device::synchronize();
  });
  m_report.timeNarrowPhase = 0.0f;
  m_report.timeNarrowPhase = timeOnDevice([&] {
    const NarrowPhaseChoice narrow = narrowPhaseChoice(type);
    // The potential pairs count every meeting of two boxes in a cell; the
    // list holds each pair once, so they exceed its unique count where
    // boxes share several cells.
    m_report.numPairs = static_cast<int>(std::min<unsigned int>(readCounter(&GridStatus::cellMeetings), INT_MAX));
    m_report.numUniquePairs = unique;
    const unsigned int narrowThreads = NarrowPhasePolicy::threadsFor(threads);
    cuda::launchCheckPairCollisions(blocksOver(static_cast<unsigned>(unique), narrowThreads), dim3(narrowThreads),
                                    m_data, unique, m_pairs.get(), m_objA->d_data, m_objB->d_data, narrow);
    device::synchronize();
  });
  // Callers zero the collisions counter beforehand (checkCollision does), so this is the count of
  // this narrow phase alone.
  m_report.numCollisions = static_cast<int>(readCounter(&GridStatus::collisions));
}

void GridCuda::cleanUpColPairsAndLaunchColDetSelfCollisions(int type, bool first, unsigned int threads) {
  CollObjCuda* object = first ? m_objA : m_objB;
  const int count = static_cast<int>(std::min<std::size_t>(readCounter(&GridStatus::candidatePairs), m_pairs.size()));
  // Both tetrahedra come from one mesh, so each pair is put in one order before sorting, letting
  // the unique step merge both finds of a pair.
  orderPairsSmallLarge(m_pairs.get(), count);
  const int unique = sortAndUniquePairs(m_pairs.get(), count);
  const NarrowPhaseChoice narrow = narrowPhaseChoice(type);
  const unsigned int narrowThreads = NarrowPhasePolicy::threadsFor(threads);
  cuda::launchCheckPairSelfCollisions(blocksOver(static_cast<unsigned>(unique), narrowThreads), dim3(narrowThreads),
                                      m_data, unique, m_pairs.get(), object->d_data, narrow);
}

void GridCuda::checkSelfCollisionsThrust(int type, unsigned int threads) {
  for (const bool first : {true, false}) {
    // Zeroed before each object so numSelfColA and numSelfColB each hold one mesh's count.
    resetCounter(&GridStatus::collisions);
    findAllPairsSelfCollisions(first, threads);
    cleanUpColPairsAndLaunchColDetSelfCollisions(type, first, threads);
    if (first) {
      VORX_CHECK_CUDA(device::synchronize());
    } else {
      device::synchronize();
    }
    getSelfColCount(first);
  }
}

void GridCuda::getSelfColCount(bool first) {
  (first ? m_report.numSelfColA : m_report.numSelfColB) = static_cast<int>(readCounter(&GridStatus::collisions));
}

// The walk of one object through the other's grid, or through its own.
void GridCuda::launchNoPairs(CollObjCuda* X, CollObjCuda* Y, NarrowPhaseChoice narrow, unsigned int threads) {
  const unsigned int narrowThreads = NarrowPhasePolicy::threadsFor(threads);
  // One thread per tetrahedron of X, which walks Y's grid and tests contacts directly instead of
  // listing pairs.
  cuda::launchCheckCollisionNoPairs(blocksOver(X->m_data.numIndices, narrowThreads), dim3(narrowThreads), m_data,
                                    X->d_data, Y->d_data, narrow);
}

void GridCuda::checkCollisionNoPairs(unsigned int threads, int type) {
  requireBlockSize(threads);
  m_report.timeNarrowPhase = 0.0f;
  m_report.timeNarrowPhase = timeOnDevice([&] {
    const NarrowPhaseChoice narrow = narrowPhaseChoice(type);
    // A against B, then B against A, with a checked synchronisation between the two walks.
    launchNoPairs(m_objA, m_objB, narrow, threads);
    VORX_CHECK_CUDA(device::synchronize());
    launchNoPairs(m_objB, m_objA, narrow, threads);
    device::synchronize();
  });
}

void GridCuda::checkSelfCollisionsNoPairs(unsigned int threads, int type) {
  requireBlockSize(threads);
  const NarrowPhaseChoice narrow = narrowPhaseChoice(type);
  launchNoPairs(m_objA, m_objA, narrow, threads);
  VORX_CHECK_CUDA(device::synchronize());
  // No wait follows here; checkCollision's timed lambda synchronises after this call.
  launchNoPairs(m_objB, m_objB, narrow, threads);
}

const GridReport& GridCuda::checkCollision(int overlapTest, bool selfCollision, unsigned int blockSize, int mode) {
  // Uses slot 0 of wrapper_cuda's stored intersection box, with 0 as the pass's first field.
  return checkCollision(BoxPass{0.0f, wrapper_cuda::bbIntersectionMin[0], wrapper_cuda::bbIntersectionMax[0]}, overlapTest,
                 selfCollision, blockSize, mode);
}

const GridReport& GridCuda::checkCollision(const BoxPass& boxes, int overlapTest, bool selfCollision,
                                           unsigned int blockSize, int mode) {
  // All argument checks run before any lease, upload or launch.
  requireGridMode(mode);
  requireBlockSize(blockSize);
  const bool overlap = boxes.overlap();
  // The overlap test matters only when a narrow phase will run, i.e. on box overlap or a self
  // pass.
  if (overlap || selfCollision) requireGpuOverlapTest(overlapTest);
  m_frameBoxes = boxes;
  // The table stays leased until this function returns.
  const BucketTablePool::Lease lease = leaseTable();
  // Levels are set before the upload and the counters zeroed before any kernel, so the kernels see
  // this frame's record and empty counts.
  setLevelsForFrame();
  memcpyGridData();
  resetStatus();
  // With no box overlap the object pass is skipped and its report fields are zeroed. Without a
  // self pass the check ends here, with readStatus reading the just-zeroed counters.
  if (!overlap) {
    m_report.timePopulate = m_report.timeFindPairs = m_report.timeCleanUp = m_report.timeNarrowPhase = 0.0f;
    m_report.numCollisions = m_report.numPairs = m_report.numUniquePairs = 0;
    if (!selfCollision) {
      readStatus();
      return m_report;
    }
  }
  // Population runs whenever either pass will, since both walk the same grid.
  populateGridGlobal(blockSize, selfCollision);
  if (selfCollision) {
    m_report.timeSelfCollision = 0.0f;
    m_report.timeSelfCollision = timeOnDevice([&] {
      if (mode == kGridModePairList) {
        checkSelfCollisionsThrust(overlapTest, blockSize);
      } else {
        checkSelfCollisionsNoPairs(blockSize, overlapTest);
      }
      device::synchronize();
    });
  }
  if (overlap) {
    if (mode == kGridModePairList) {
      resetCounter(&GridStatus::collisions);
      findAllPairsHierarchicalGlobal(blockSize);
      cleanUpColPairsAndLaunchColDet(overlapTest, blockSize);
    } else {
      checkCollisionNoPairs(blockSize, overlapTest);
    }
  }
  readStatus();
  return m_report;
}

}  // namespace vorx
