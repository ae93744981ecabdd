#pragma once
// Host-side launchers of the scene's kernels, defined beside the kernels (so
// that the CPU backend can inline a kernel into its thread loop) and callable
// from host-only code. Each takes the scene's record, which the kernel
// receives by value.

#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/scene/scene_data.hpp"

namespace vorx::scene {

/// Every tetrahedron's voxels into the body map (its voxels empty) and entryFlags.
void launchBodyMap(const SceneData& s);
/// The tetrahedra that may be in a pair, their stored indices into keys in
/// ascending order, so that the table's runs keep stored order, and their
/// largest box side. Returns their count.
int selectEntries(const SceneData& s);
/// Every entry's cell key and its tetrahedron in `order`; the levels that hold cells.
void launchCellKeys(const SceneData& s);
/// Sorts the cell keys, moving each tetrahedron's index in `order` with its key.
void sortCellKeys(const SceneData& s);
/// After the sort: the entries and canonical vertices in key order; each
/// run's end, bodies, bounds and body stretches.
void launchSortedEntries(const SceneData& s);
/// Every run's head into the lookup table (its slots empty).
void launchInsertHeads(const SceneData& s);
/// The walk: every candidate pair tested, the colliding ones into the pair keys.
void launchWalkCells(const SceneData& s, const NarrowPhaseChoice& narrow);
/// Sorts the first numPairs pair keys ascending.
void sortPairKeys(const SceneData& s, int numPairs);
/// The sorted pair keys as result pairs, with contacts (normals non-null)
/// and volumes (volumes non-null) where asked.
void launchExpandPairs(const SceneData& s, int numPairs, int4* pairs, float3* normals, float* depths,
                       float* volumes, float3* centroids);

}  // namespace vorx::scene
