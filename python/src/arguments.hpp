#pragma once
// Checking and converting the Python arguments of the module: every bad
// argument is a ValueError that names it, raised before the library sees it.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "detector.hpp"

namespace quorvel_python {

namespace py = pybind11;

/// Vertex positions as the library reads them: n x 3 contiguous float32s,
/// and the array that holds them alive.
struct PositionsView {
  py::array_t<float> array;
  const float* data() const { return array.data(); }
};

/// `value` as an (m, 4) array of vertex indices below `numVertices`.
std::vector<vorx::Vector4u> tetrahedraArgument(py::handle value, const char* name, std::size_t numVertices,
                                               const char* verticesName);

/// `value` as a (numVertices, 3) C-contiguous array of finite coordinates:
/// read in place when it holds float32, converted from another float type.
PositionsView positionsArgument(py::handle value, const char* name, std::size_t numVertices);

/// A vertex count: a non-negative integer below 2^32.
unsigned int vertexCountArgument(py::handle value, const char* name);

/// The detector's settings from the keyword arguments' values.
DetectorSettings settingsArgument(const std::string& method, const std::string& test, int hash,
                                  const std::string& table, bool selfCollision,
                                  long long blockSize);

/// The overlap test index of a `test` name ('sat', 'sat-mtv', 'gjk', 'sat-faces').
int testArgument(const std::string& test);

/// The names `method` and `test` take, in the order the docstrings list them.
const std::vector<std::string>& methodNames();
const std::vector<std::string>& testNames();

}  // namespace quorvel_python
