#pragma once
// Host pair tests behind one function type, for the all-pairs reference:
// libccd's GJK, GJK with EPA, MPR and MPR penetration, and the host SAT.
//
// libccd's real type (ccd_real_t) is whatever its build chose; Debian builds
// it in double precision. The callbacks convert the single-precision
// tetrahedra to it, so every libccd step runs in the build's precision.

#include <ccd/ccd.h>

#include <Eigen/Core>

namespace vorx::near_phase_cpu {

/// A host pair test: A and B are four vertex pointers each; true = overlap.
typedef bool (*OverlapFunction)(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);

/// libccd support callback: the vertex with the largest projection on dir
/// (lower index on ties). obj is a tetrahedron as four Vector3f pointers.
void support(const void* obj, const ccd_vec3_t* dir, ccd_vec3_t* out);
/// libccd centre callback: the mean of the four vertices.
void center(const void* obj, ccd_vec3_t* out);

bool checkCollisionGJK(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
bool checkCollisionGJKEPA(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
bool checkCollisionMPR(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
bool checkCollisionMPRPenetration(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
bool checkCollisionSAT(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
bool checkCollisionSATNoEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
/// Placeholders for volume-based tests; always false and not selectable.
bool checkCollisionVolumeNaive(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);
bool checkCollisionGJKVolume(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config);

/// The test for an overlap test index (0, 2, 3, 4, 5 or 8). Prints
/// "Overlap Test: <name>"; throws std::invalid_argument for any other index.
OverlapFunction getOverlapFunctionByIndex(int index);

/// The configuration the reference runs libccd with.
ccd_t referenceConfig();

}  // namespace vorx::near_phase_cpu
