#pragma once
// The order in which the scene stores a body's tetrahedra: along a Morton
// curve through their centroids, so that tetrahedra near each other in
// space sit near each other in memory.
//
// Every pass over all tetrahedra (the body map, the entries' flags, the
// table's keys and boxes) reads each tetrahedron's four vertices. In the
// order a mesher writes them, consecutive tetrahedra lie far apart and those
// reads miss the caches: on the armadillo pair at 315k tetrahedra per mesh,
// stored along the curve, the table took 20 ms where it took 27 in the
// meshes' own order, and 18 with the vertices stored in the order the
// tetrahedra first use them. Results are given in the caller's numbering
// whatever the stored order.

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

/// For each vertex (the caller's index), where the scene stores it: in the
/// order the stored tetrahedra (`order`, as spatialOrder gives it) first use
/// them, then the vertices no tetrahedron uses, in the caller's order. The
/// four vertices a tetrahedron reads then lie near each other and near the
/// last tetrahedron's.
std::vector<int> storedVertices(const std::int32_t* tets, const std::vector<int>& order, std::size_t numVertices);

}  // namespace vorx::scene
