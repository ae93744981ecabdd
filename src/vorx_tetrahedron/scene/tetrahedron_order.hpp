#pragma once
// The order in which the scene stores a body's tetrahedra: along a Morton
// curve through their centroids, so that tetrahedra near each other in
// space sit near each other in memory.
//
// Every pass over all tetrahedra (the body map, the entries' flags, the
// table's keys and boxes) reads each tetrahedron's four vertices. In the
// order a mesher writes them, consecutive tetrahedra lie far apart and those
// reads miss the caches: on the armadillo pair at 315k tetrahedra per mesh,
// stored along the curve, the table took 18 ms where it took 27 in the
// meshes' own order. Results are given in the caller's numbering whatever
// the stored order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorx::scene {

/// For each stored position, the caller's index of the tetrahedron stored
/// there: the body's tetrahedra (four vertex indices each, into `xyz`,
/// three floats per vertex) sorted by the Morton code of their centroids
/// within the box [lo, hi] of the vertices, ties by index. Deterministic.
std::vector<int> spatialOrder(const std::int32_t* tets, std::size_t numTets, const float* xyz, const float lo[3],
                              const float hi[3]);

}  // namespace vorx::scene
