#pragma once
/// @file
/// quorvel's public interface: finds the intersecting tetrahedra of two
/// tetrahedral meshes, frame after frame, on an NVIDIA GPU or on the host's
/// cores (the CPU backend).
///
/// A mesh crosses this interface as raw arrays owned by the caller: three
/// floats per vertex and four unsigned 32-bit zero-based vertex indices per
/// tetrahedron. Results come back as one int per tetrahedron: the index of a
/// tetrahedron of the other mesh it intersects, or -1 for none.

#include <Eigen/Core>
#include <iostream>
#include <memory>
#include <vector>

#include "vorx_tetrahedron/collision_data.h"

namespace vorx {

/// Four zero-based vertex indices of one tetrahedron.
using Vector4u = Eigen::Matrix<unsigned int, 4, 1>;

class CollObjCuda;
class GridCuda;
class Scene;
struct BoxPass;
namespace wrapper_cuda {
struct BruteForceCounters;
struct BruteForceReport;
}

/// The table behind checkCollisionVORX's grid.
enum class GridLayout {
  /// Each tetrahedron in every cell of its level that its box covers; the
  /// cells hashed into buckets by hashingAlgorithm.
  kHashedBuckets = 0,
  /// Each tetrahedron once, in the cell of its level that holds its box's
  /// lower corner; the cells found by sorting their keys, with no lock and
  /// no bucket that can fill. hashingAlgorithm is not read. Mode 2 lists
  /// every colliding pair during the walk (each candidate pair is met once,
  /// so the list needs no sort or unique); mode 5 skips a pair whose two
  /// tetrahedra are both known to collide. The self pairs of mode 2 are
  /// counted in numSelfColPairsA/B; mode 5 records them in
  /// indicesCollisionA/B, as with the hashed table.
  kSortedCells = 1,
};

/// Runs the GPU detection methods on tetrahedral meshes and hands back their
/// results, timings and counts.
///
/// Two independent sets of objects: the object list (addObject, ids 0, 1, ...),
/// on which checkCollision and checkCollisionNoLoop run pair by pair as the
/// registered callbacks name them; and the fixed pair objA/objB made by init,
/// on which checkCollisionSAT and checkCollisionVORX run. The facade owns its objects and frees
/// their device memory when it is destroyed; callbacks stay the caller's.
///
/// Inputs are checked before anything is allocated or launched: a null array
/// with a non-zero count or a vertex index not below the vertex count throws
/// std::invalid_argument, an unknown object id std::out_of_range.
/// Facades are independent: each keeps its state (counters, box
/// intersection, grid, pair list) to itself, so any number of them may run
/// on as many host threads at once. One facade is used by one thread at a
/// time.
class CollisionDetectionCuda {
 public:
  CollisionDetectionCuda();
  ~CollisionDetectionCuda();
  CollisionDetectionCuda(const CollisionDetectionCuda&) = delete;
  CollisionDetectionCuda& operator=(const CollisionDetectionCuda&) = delete;

  /// Chooses the device (the fastest, or the host on the CPU backend), makes
  /// it current and prints its line. Call once per process, first.
  static void initCudaGlobal();

  /// Creates the fixed pair objA (id 0) and objB (id 1) from vertex counts and
  /// numIndices x 4 vertex indices each, replacing (and freeing) a previous pair.
  void init(unsigned int numPositionsA, unsigned int* indicesA, unsigned int numIndicesA,
            unsigned int numPositionsB, unsigned int* indicesB, unsigned int numIndicesB);

  /// Adds a mesh to the object list; returns its id (0, 1, 2, ... in call order).
  int addObject(unsigned int numPositions, unsigned int* indices, unsigned int numIndices);

  /// Where this facade's progress lines go (grid sizing and memory lines,
  /// extent histograms, box corners): standard output by default, null to
  /// silence them. Applies to its objects and grid, present and future.
  void setLog(std::ostream* log);

  /// Registers a pair of existing objects; sizes its results (-1 entries).
  void addCallback(Callback* callback);

  /// Uploads numPositions x 3 floats of vertex positions for object `id`.
  void updateObject(int id, float* positions);

  /// Brute force, one thread per tetrahedron of the first object, for every
  /// callback. overlapTest: 0 SAT, 1 SAT-MTV, 2 GJK, 8 SAT without edge axes;
  /// blockSize: threads per block, 1 to 1024.
  void checkCollision(int overlapTest, bool selfCollision, unsigned int blockSize);

  /// The same with one thread per tetrahedron pair.
  void checkCollisionNoLoop(int overlapTest, bool selfCollision, unsigned int blockSize);

  /// Uploads the fixed pair's positions and runs the looping brute force with
  /// the SAT; results in indicesCollisionA/B. Throws std::invalid_argument before init.
  void checkCollisionSAT(float* positionsA, float* positionsB);

  /// The hierarchical hash grid on the fixed pair: uploads both position
  /// arrays (numPositions x 3 floats each), finds the colliding tetrahedra
  /// and leaves them in indicesCollisionA/B, the phase times in
  /// timePopulateGrid, timeFindAllPairs, timeSortPairs, timeCollisionCheck and
  /// timeSelfCollisionCheck, and the counts in numCollisionPairs,
  /// numPotentialPairs, numPotentialPairsNoDuplicates and numSelfColPairsA/B.
  /// mode 2 collects candidate pairs into a list that is sorted and made
  /// unique before the narrow phase; mode 5 runs the narrow phase during the
  /// grid walk (and records self-collisions in indicesCollisionA/B too). The
  /// grid is built on the first call and again when a mesh of the pair
  /// changes or a frame outgrows what the grid was sized for;
  /// hashingAlgorithm picks its cell hash (0 to 3; other values use a
  /// layered table). Throws std::invalid_argument, before anything changes,
  /// without init, for a non-finite coordinate or a mesh whose coordinates
  /// span more than the float range, a mode other than 2 and 5, a
  /// block size outside 1..1024, or an overlap test without a GPU test.
  void checkCollisionVORX(float* positionsA, float* positionsB, int overlapTest, bool selfCollision,
                          unsigned int blockSize, int mode);

  /// Hands hashingAlgorithm to the grid, if one exists; the table keeps its size.
  void updateConfigVORX();

  std::vector<Callback*> callbacks;
  std::vector<CollObjCuda*> objects;
  unsigned int nextObjectId = 0;
  std::vector<int> indicesCollisionA;
  std::vector<int> indicesCollisionB;
  CollObjCuda* objA = nullptr;
  CollObjCuda* objB = nullptr;
  std::vector<float> positionsBuffer;
  GridCuda* grid = nullptr;
  /// The sorted cell table's scene of objA and objB (bodies 0 and 1), made
  /// by the first check on that layout after init.
  std::unique_ptr<Scene> sortedGrid;
  float timeBBox = 0.0f;
  float timeComputeGlobalData = 0.0f;
  float timePopulateGrid = 0.0f;
  float timeFindAllPairs = 0.0f;
  float timeSortPairs = 0.0f;
  float timeCollisionCheck = 0.0f;
  float timeSelfCollisionCheck = 0.0f;
  float bboxOverlap = 0.0f;
  int numCollisionPairs = 0;
  int numPotentialPairs = 0;
  int numPotentialPairsNoDuplicates = 0;
  int numSelfColPairsA = 0;
  int numSelfColPairsB = 0;
  int hashingAlgorithm = 0;
  /// The grid's table, read by every checkCollisionVORX. The hashed buckets
  /// stay the default: the facade's counters (numPotentialPairs against
  /// numPotentialPairsNoDuplicates, numLostGridInsertions) and
  /// hashingAlgorithm describe that table, and per tetrahedron (mode 5) the
  /// two tables take about the same time; listing pairs (mode 2), the sorted
  /// cells take about three quarters of it.
  GridLayout gridLayout = GridLayout::kHashedBuckets;
  /// Grid entries of the last checkCollisionVORX that found no bucket within
  /// the probe limit (an overfull table); their cells' pairs may be missed.
  /// 0 in every sane configuration.
  unsigned int numLostGridInsertions = 0;

 private:
  /// Converts numPositions x 3 floats to x, y, z, 1 and uploads them.
  void uploadPositions(CollObjCuda* object, const float* positions);
  CollObjCuda* objectById(int id, const char* caller) const;
  void runBruteForce(bool loop, int overlapTest, bool selfCollision, unsigned int blockSize);
  /// The brute force's device counters, allocated on first use.
  wrapper_cuda::BruteForceCounters* bruteForceCounters();
  wrapper_cuda::BruteForceReport bruteForceReport() const;
  /// Fills the facade's fields from a query's report, and the calling
  /// thread's view (wrapper_cuda::numCollisionPairs and its siblings).
  void takeBruteForceReport(const wrapper_cuda::BruteForceReport& report);
  void rebuildGridIfNeeded();
  void buildGrid();
  void runGridCheck(const BoxPass& boxes, int overlapTest, bool selfCollision, unsigned int blockSize, int mode);
  void copyGridResults();
  /// checkCollisionVORX on the sorted cell table (GridLayout::kSortedCells).
  void runSortedGridCheck(const float* positionsA, const float* positionsB, int overlapTest, bool selfCollision,
                          int mode);

  // Grid state belongs to the facade, so that facades never share a grid,
  // a pair list or frame stamps.
  unsigned int gridNumIndicesA = 0;  ///< objA's tetrahedra when the grid was built
  unsigned int gridNumIndicesB = 0;
  int frameCounter = -1;             ///< frame stamp of the last grid detection
  wrapper_cuda::BruteForceCounters* d_bruteForceCounters = nullptr;  ///< the brute force's own counters
  std::ostream* logDestination = &std::cout;  ///< see setLog
  std::vector<int> sortedGridPartners;  ///< per tetrahedron of A, then of B: a partner (global) or -1
};

}  // namespace vorx

namespace vorx::ground_truth {

/// Exact host tests that serve as ground truth for the GPU methods.
/// Single-threaded; each member works on its arguments alone.
class CollisionDetectionTetrahedron {
 public:
  /// Tests every pair of tetrahedra of A and B whose axis-aligned boxes
  /// overlap with the test of `overlapIndex` (0 SAT, 2 GJK, 3 MPR, 4 GJK-EPA,
  /// 5 MPR penetration, 8 SAT without edge axes; libccd runs 2 to 5). Fills
  /// collidingA with a partner in B per tetrahedron of A (the last in index
  /// order) or -1, and collidingB likewise. Prints "Overlap Test: <name>".
  /// Throws std::invalid_argument for an unknown index or a vertex index out
  /// of range, before either list is touched.
  void checkCollisionGPR(const std::vector<Eigen::Vector3f>& verticesA, const std::vector<Vector4u>& tetsA,
                         const std::vector<Eigen::Vector3f>& verticesB, const std::vector<Vector4u>& tetsB,
                         std::vector<int>& collidingA, std::vector<int>& collidingB, int overlapIndex);

  /// For every tetrahedron of A, a tetrahedron of B that strictly contains one
  /// of its vertices (the last found), else the entry keeps its value; result
  /// is grown to A's size with -1. Throws std::invalid_argument for a vertex
  /// index out of range.
  void checkCollisionBary(const std::vector<Eigen::Vector3f>& verticesA, const std::vector<Vector4u>& tetsA,
                          const std::vector<Eigen::Vector3f>& verticesB, const std::vector<Vector4u>& tetsB,
                          std::vector<int>& result);

  /// Barycentric weights of p in the tetrahedron (a, b, c, d), in that order.
  void calculateBaryTet(const Eigen::Vector3f& p, const Eigen::Vector3f& a, const Eigen::Vector3f& b,
                        const Eigen::Vector3f& c, const Eigen::Vector3f& d, Eigen::Vector4f& bary);
};

}  // namespace vorx::ground_truth
