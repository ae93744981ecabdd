#pragma once
// Readers of TetGen mesh files: a .node file (vertex positions) and an .ele
// file (tetrahedra as four zero-based vertex indices), and animation frames
// (one .node file per frame).
//
// File layout, as read: the first line is the header (the record count first;
// further values ignored), then one record per line. A record's leading
// number is ignored and records are stored in line order; values after the
// ones needed (attributes, boundary markers) are ignored. A value that does
// not parse reads as 0 for itself and the rest of its line, and the next line
// is read normally.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "vorx_tetrahedron/collision_detection_cuda.h"

namespace vorx::utils {

/// Appends the mesh of `nodePath`/`elePath` to the arrays. With `verbose`,
/// prints "Loading file: <path>" before each file. Returns false, with a
/// message on standard error, when a file cannot be opened ("Can't open
/// file: <path>"), is shorter than its header announces, or names a vertex the
/// mesh does not have. A short .node file or a vertex index out of range
/// (typically a file numbered from 1) keeps nothing of this mesh, so that such
/// a mesh never reaches the library.
bool loadTetGenMesh(const std::string& nodePath, const std::string& elePath, std::vector<Eigen::Vector3f>& positions,
                    std::vector<Vector4u>& tetrahedra, bool verbose);

/// Overwrites the leading positions with those of an animation frame.
/// Returns false, changing nothing, when the file cannot be opened, is shorter
/// than its header announces, or announces more vertices than `positions`
/// holds; never changes the array's size.
bool loadTetGenFrame(const std::string& nodePath, std::vector<Eigen::Vector3f>& positions);

/// "<folder>/A00001.node" for mesh 'A' and frame index 0: the folder as given,
/// the frame number (index + 1) with at least five digits.
std::string animationFramePath(const std::string& folder, char mesh, int frameIndex);

}  // namespace vorx::utils
