// loadTetGenMesh on arbitrary .node and .ele text. The input is both files,
// split at the first NUL byte. Beyond not crashing or hanging, the reader
// must keep its promises, whatever it returns: every tetrahedron it keeps
// names a vertex the arrays have, and what was in the arrays before stays as
// it was.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "scratch_file.hpp"
#include "utils/tetgen_loader.hpp"

using vorx::fuzz::fail;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cerr.setstate(std::ios::failbit);  // the reader's complaints, once per input
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vorx::fuzz::ScratchFile node("mesh.node"), ele("mesh.ele");
  const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t nodeSize = split != nullptr ? static_cast<std::size_t>(split - data) : size;
  const std::size_t eleOffset = split != nullptr ? nodeSize + 1 : size;

  // A mesh already in the arrays, as a scene that reads two meshes has.
  std::vector<Eigen::Vector3f> positions{{1, 2, 3}, {4, 5, 6}};
  std::vector<vorx::Vector4u> tetrahedra{vorx::Vector4u(0, 1, 0, 1)};
  const bool loaded = vorx::utils::loadTetGenMesh(node.write(data, nodeSize), ele.write(data + eleOffset, size - eleOffset),
                                                  positions, tetrahedra, false);

  if (positions[0] != Eigen::Vector3f(1, 2, 3) || positions[1] != Eigen::Vector3f(4, 5, 6) ||
      tetrahedra[0] != vorx::Vector4u(0, 1, 0, 1)) {
    fail("the arrays' earlier content changed");
  }
  for (const vorx::Vector4u& tet : tetrahedra) {
    if (tet.maxCoeff() >= positions.size()) fail("a kept tetrahedron names a vertex the arrays do not have");
  }
  if (loaded && positions.size() < 2) fail("success without the vertices");
  return 0;
}
