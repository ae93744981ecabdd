/*
 * Turns Python arguments into checked C++ values for the detector bindings, raising ValueError
 * with the argument's name and what was wrong. The Named tables map the spellings accepted from
 * Python to enum or test values; valueOf looks a name up, and on a miss the error lists every
 * accepted spelling. Array arguments go through arrayArgument and requireShape before their dtype,
 * layout and value checks, then are copied or viewed as C-contiguous data. settingsArgument
 * combines the lookups with range checks and rejects combinations the cpu method does not take.
 */
#include "arguments.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <utility>

namespace quorvel_python {

namespace {

// One accepted spelling and its value; the order of entries in a table is the order in which names
// appear in error messages and in methodNames and testNames.
struct Named {
  const char* name;
  int value;
};

// Method values index Method; test values are the library's overlap test indices.
const Named kMethods[] = {{"grid", static_cast<int>(Method::kGrid)},
                          {"grid-pairs", static_cast<int>(Method::kGridPairs)},
                          {"brute-force", static_cast<int>(Method::kBruteForce)},
                          {"brute-force-pairs", static_cast<int>(Method::kBruteForcePairs)},
                          {"cpu", static_cast<int>(Method::kCpu)}};
// The values are passed on as they stand, so they need not be consecutive.
const Named kTests[] = {{"sat", 0}, {"sat-mtv", 1}, {"gjk", 2}, {"sat-faces", 8}};
const Named kTables[] = {{"hashed", static_cast<int>(vorx::GridLayout::kHashedBuckets)},
                         {"sorted", static_cast<int>(vorx::GridLayout::kSortedCells)}};

/// The grid's cell hashes: 0 to 3 over one uniform table, 4 for the layered table.
constexpr int kLargestHash = 4;

// Keeps the table's order; works for any table size because N is deduced from the array.
template <std::size_t N>
std::vector<std::string> namesOf(const Named (&table)[N]) {
  std::vector<std::string> names;
  for (const Named& entry : table) names.emplace_back(entry.name);
  return names;
}

// Quotes and joins names, e.g. {"sat", "gjk"} gives "'sat', 'gjk'"; an empty list gives an empty
// string.
std::string quotedList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "'" : ", '") + names[i] + "'";
  return list;
}

// Linear search with an exact, case-sensitive match; if a spelling appeared twice, the first entry
// would win.
template <std::size_t N>
int valueOf(const Named (&table)[N], const std::string& name, const char* argument) {
  for (const Named& entry : table) {
    if (name == entry.name) return entry.value;
  }
  throw py::value_error(std::string(argument) + " must be one of " + quotedList(namesOf(table)) + ", not '" + name +
                        "'");
}

// Writes the shape as numpy prints a tuple: a 1-D array of 5 gives "(5,)", a 2-D one "(5, 3)", and
// a 0-d array "()".
std::string shapeText(const py::array& array) {
  std::ostringstream text;
  text << '(';
  for (py::ssize_t d = 0; d < array.ndim(); ++d) text << (d == 0 ? "" : ", ") << array.shape(d);
  text << (array.ndim() == 1 ? ",)" : ")");
  return text.str();
}

std::string dtypeText(const py::array& array) { return py::str(array.dtype()).cast<std::string>(); }

/// `value` as a numpy array, or a ValueError naming the argument.
py::array arrayArgument(py::handle value, const char* name) {
  // ensure yields a null object and leaves a Python error set when conversion fails; clearing it
  // lets the ValueError below replace it.
  py::array array = py::array::ensure(value);
  if (!array) {
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be a numpy array (or convertible to one)");
  }
  return array;
}

void requireShape(const py::array& array, const char* name, py::ssize_t rows, py::ssize_t columns,
                  const std::string& expected) {
  // A negative rows accepts any row count, while columns must always match; e.g. tetrahedra of
  // shape (5, 3) give "must have shape (m, 4), not (5, 3)".
  if (array.ndim() != 2 || (rows >= 0 && array.shape(0) != rows) || array.shape(1) != columns) {
    throw py::value_error(std::string(name) + " must have shape " + expected + ", not " + shapeText(array));
  }
}

}  // namespace

// Built on the first call and shared by every later call.
const std::vector<std::string>& methodNames() {
  static const std::vector<std::string> names = namesOf(kMethods);
  return names;
}

const std::vector<std::string>& testNames() {
  static const std::vector<std::string> names = namesOf(kTests);
  return names;
}

std::vector<vorx::Vector4u> tetrahedraArgument(py::handle value, const char* name, std::size_t numVertices,
                                               const char* verticesName) {
  const py::array array = arrayArgument(value, name);
  requireShape(array, name, -1, 4, "(m, 4)");
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') {
    throw py::value_error(std::string(name) + " must hold integers, not " + dtypeText(array));
  }
  // Indices are copied once, so any integer type and layout will do.
  const auto indices = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
  // A null result means the conversion failed with a Python error already set, which is rethrown
  // as it is.
  if (!indices) throw py::error_already_set();
  const std::int64_t* data = indices.data();
  std::vector<vorx::Vector4u> tets(static_cast<std::size_t>(indices.shape(0)));
  for (std::size_t t = 0; t < tets.size(); ++t) {
    for (int k = 0; k < 4; ++k) {
      const std::int64_t index = data[4 * t + k];
      // The cast happens only after index is known to be non-negative, so the comparison with
      // numVertices is unsigned. With numVertices 8, an index of 8 gives "tetrahedra[2, 1] = 8 is
      // not a vertex index: ... is 8".
      if (index < 0 || static_cast<std::uint64_t>(index) >= numVertices) {
        throw py::value_error(std::string(name) + "[" + std::to_string(t) + ", " + std::to_string(k) +
                              "] = " + std::to_string(index) + " is not a vertex index: " + verticesName + " is " +
                              std::to_string(numVertices));
      }
      tets[t][k] = static_cast<unsigned int>(index);
    }
  }
  return tets;
}

PositionsView positionsArgument(py::handle value, const char* name, std::size_t numVertices) {
  const py::array array = arrayArgument(value, name);
  // The row count must equal numVertices exactly, not merely be at least that.
  requireShape(array, name, static_cast<py::ssize_t>(numVertices), 3, "(" + std::to_string(numVertices) + ", 3)");
  if (array.dtype().kind() != 'f') {
    throw py::value_error(std::string(name) + " must hold floats, not " + dtypeText(array));
  }
  // Because non-contiguous arrays are refused here, the forcecast below only has to change the
  // dtype.
  if (!(array.flags() & py::array::c_style)) {
    throw py::value_error(std::string(name) + " must be C-contiguous (numpy.ascontiguousarray makes it so)");
  }
  // float32 is read in place; float16 and float64 are converted once.
  PositionsView view{py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(array)};
  if (!view.array) throw py::error_already_set();
  const float* data = view.data();
  // Scans every coordinate; the flat index maps back to row and column, e.g. i = 7 reports [2, 1].
  for (std::size_t i = 0; i < 3 * numVertices; ++i) {
    if (!std::isfinite(data[i])) {
      throw py::value_error(std::string(name) + "[" + std::to_string(i / 3) + ", " + std::to_string(i % 3) +
                            "] is not a finite coordinate");
    }
  }
  return view;
}

unsigned int vertexCountArgument(py::handle value, const char* name) {
  // Accepts Python ints and anything with __index__; bool is an int subclass, so True passes as 1.
  if (!py::isinstance<py::int_>(value) && !py::hasattr(value, "__index__")) {
    throw py::value_error(std::string(name) + " must be an integer");
  }
  const long long count = py::int_(py::reinterpret_borrow<py::object>(value)).cast<long long>();
  // The accepted range is 0 to 4294967295, so the cast below cannot wrap.
  if (count < 0 || count > static_cast<long long>(std::numeric_limits<unsigned int>::max())) {
    throw py::value_error(std::string(name) + " must be between 0 and 2^32 - 1, not " + std::to_string(count));
  }
  return static_cast<unsigned int>(count);
}

int testArgument(const std::string& test) { return valueOf(kTests, test, "test"); }

DetectorSettings settingsArgument(const std::string& method, const std::string& test, int hash,
                                  const std::string& table, bool selfCollision, long long blockSize) {
  DetectorSettings settings;
  // Names are looked up before any range check, so a misspelled name is reported before a bad hash
  // or block size.
  settings.table = static_cast<vorx::GridLayout>(valueOf(kTables, table, "table"));
  settings.method = static_cast<Method>(valueOf(kMethods, method, "method"));
  settings.overlapTest = testArgument(test);
  if (hash < 0 || hash > kLargestHash) {
    throw py::value_error("hash must be 0 to 3 (one uniform table) or 4 (the layered table), not " +
                          std::to_string(hash));
  }
  settings.hash = hash;
  if (blockSize < 1 || blockSize > 1024) {
    throw py::value_error("block_size must be between 1 and 1024, not " + std::to_string(blockSize));
  }
  settings.blockSize = static_cast<unsigned int>(blockSize);
  // The cpu checks run after every value has been checked on its own, so the error names the
  // combination rather than a single bad value.
  if (selfCollision && settings.method == Method::kCpu) {
    throw py::value_error("self_collision is not available with method 'cpu'");
  }
  if (settings.method == Method::kCpu && settings.overlapTest == 1) {
    throw py::value_error("test 'sat-mtv' is not available with method 'cpu' (it decides as 'sat' does)");
  }
  // Assigned only once every check has passed; any exception leaves no settings behind.
  settings.selfCollision = selfCollision;
  return settings;
}

}  // namespace quorvel_python
