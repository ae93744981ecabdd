// The Python module quorvel._quorvel, re-exported by the package quorvel.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "detector.hpp"
#include "scene_bindings.hpp"
#include "utils/tetgen_loader.hpp"

namespace py = pybind11;

namespace quorvel_python {
namespace {

const char* const kModuleDoc = R"doc(
Intersecting tetrahedra of deforming tetrahedral meshes, frame after frame.

    positions, tets = quorvel.load_tetgen("armadillo")
    detector = quorvel.Detector(tets, tets, len(positions), len(positions))
    result = detector.detect(positions, positions + [0.1, 0, 0])
    print(result.colliding_a.sum(), result.timings)

    scene = quorvel.Scene()                      # many bodies, every colliding pair
    a = scene.add_body(tets, len(positions))
    b = scene.add_body(tets, len(positions))
    scene.set_positions(a, positions)
    scene.set_positions(b, positions + [0.1, 0, 0])
    contacts = scene.detect(contacts=True)       # pairs, normals, depths

Bad arguments raise ValueError naming the argument; the library's own
errors raise ValueError (bad input), IndexError, MemoryError or
RuntimeError. On the cuda backend, creating a Detector without a usable
device raises RuntimeError. A CUDA failure in the middle of a query (a
device lost or out of memory while it runs) ends the process with the
CUDA error line, as the C++ library does.
)doc";

/// One detect()'s answer as Python sees it.
struct Result {
  // Partner indices as int32, one per tetrahedron, with -1 for none.
  py::array_t<std::int32_t> partnerA;
  py::array_t<std::int32_t> partnerB;
  // Derived from the partner arrays, so colliding and partner always agree entry by entry.
  py::array_t<bool> collidingA;
  py::array_t<bool> collidingB;
  // Each optional stays None unless the chosen method counted it.
  std::optional<int> collisionPairs;
  std::optional<int> potentialPairs;
  std::optional<int> uniquePairs;
  std::optional<int> selfPairsA;
  std::optional<int> selfPairsB;
  py::dict timings;
};

// The int vector is copied element by element into a fresh 1-D int32 array, so the result does not
// share memory with the Detection.
py::array_t<std::int32_t> partnersArray(const std::vector<int>& partners) {
  py::array_t<std::int32_t> array(static_cast<py::ssize_t>(partners.size()));
  std::copy(partners.begin(), partners.end(), array.mutable_data());
  return array;
}

// Example: partners {3, -1, 0} give {true, false, true}.
py::array_t<bool> collidingArray(const std::vector<int>& partners) {
  py::array_t<bool> array(static_cast<py::ssize_t>(partners.size()));
  bool* out = array.mutable_data();
  for (std::size_t t = 0; t < partners.size(); ++t) out[t] = partners[t] != -1;
  return array;
}

// Fields are listed in declaration order because Result is built by aggregate initialisation. The
// timings dict is filled afterwards, in the Detection's phase order, which a Python dict keeps.
Result resultOf(const Detection& detection) {
  Result result{partnersArray(detection.partnerA),
                partnersArray(detection.partnerB),
                collidingArray(detection.partnerA),
                collidingArray(detection.partnerB),
                detection.collisionPairs,
                detection.potentialPairs,
                detection.uniquePairs,
                detection.selfPairsA,
                detection.selfPairsB,
                py::dict()};
  // A phase name that appeared twice would keep only its last time.
  for (const auto& [phase, milliseconds] : detection.timings) result.timings[py::str(phase)] = milliseconds;
  return result;
}

/// A Detector and the lock that keeps one thread in its facade at a time:
/// detect() runs without the GIL, so two Python threads could otherwise
/// enter the same detector at once.
struct GuardedDetector {
  // Held through a pointer because Detector cannot be copied; the mutex pins GuardedDetector in
  // place, and pybind owns it through a shared_ptr.
  std::unique_ptr<Detector> detector;
  std::mutex busy;
};

// Every argument is checked before the Detector exists, so a bad argument raises ValueError
// without touching the device. Vertex counts come before tetrahedra, because the tetrahedron
// indices are range-checked against them.
std::shared_ptr<GuardedDetector> makeDetector(py::handle tetsA, py::handle tetsB, py::handle numVerticesA,
                                              py::handle numVerticesB, const std::string& method,
                                              const std::string& test, int hash, const std::string& table,
                                              bool selfCollision, long long blockSize) {
  const DetectorSettings settings = settingsArgument(method, test, hash, table, selfCollision, blockSize);
  const unsigned int verticesA = vertexCountArgument(numVerticesA, "n_vertices_a");
  const unsigned int verticesB = vertexCountArgument(numVerticesB, "n_vertices_b");
  auto a = tetrahedraArgument(tetsA, "tets_a", verticesA, "n_vertices_a");
  auto b = tetrahedraArgument(tetsB, "tets_b", verticesB, "n_vertices_b");
  auto guarded = std::make_shared<GuardedDetector>();
  guarded->detector = std::make_unique<Detector>(std::move(a), std::move(b), verticesA, verticesB, settings);
  return guarded;
}

Result detect(GuardedDetector& guarded, py::handle positionsA, py::handle positionsB) {
  Detector& detector = *guarded.detector;
  // Shapes are checked against the counts the detector was built with, while the GIL is still
  // held, because this step reads Python objects.
  const PositionsView a = positionsArgument(positionsA, "pos_a", detector.numVerticesA());
  const PositionsView b = positionsArgument(positionsB, "pos_b", detector.numVerticesB());
  Detection detection;
  {
    // The views keep both arrays alive; the library reads them in place.
    py::gil_scoped_release released;
    const std::lock_guard<std::mutex> lock(guarded.busy);
    detection = detector.detect(a.data(), b.data());
  }
  // This runs after the block, with the GIL held again, because it creates numpy arrays.
  return resultOf(detection);
}

// Example: base "armadillo" reads "armadillo.node" and "armadillo.ele".
py::tuple loadTetGen(const std::string& base) {
  const std::string node = base + ".node";
  const std::string ele = base + ".ele";
  // Each file is checked first, so a missing file raises a ValueError naming its path rather than
  // a bare parse failure.
  for (const std::string& path : {node, ele}) {
    if (!std::filesystem::is_regular_file(path)) {
      throw py::value_error("load_tetgen: no TetGen file " + path);
    }
  }
  std::vector<Eigen::Vector3f> positions;
  std::vector<vorx::Vector4u> tets;
  if (!vorx::utils::loadTetGenMesh(node, ele, positions, tets, false)) {
    throw py::value_error("load_tetgen: " + base + ".node/.ele is not a TetGen mesh (short, or an index out of range)");
  }
  // Positions are copied row-major into an (n, 3) float32 array: vertex v's coordinate k goes to
  // 3v + k.
  py::array_t<float> positionArray({static_cast<py::ssize_t>(positions.size()), py::ssize_t{3}});
  float* p = positionArray.mutable_data();
  for (std::size_t v = 0; v < positions.size(); ++v) {
    for (int k = 0; k < 3; ++k) p[3 * v + k] = positions[v][k];
  }
  py::array_t<std::int32_t> tetArray({static_cast<py::ssize_t>(tets.size()), py::ssize_t{4}});
  std::int32_t* t = tetArray.mutable_data();
  for (std::size_t i = 0; i < tets.size(); ++i) {
    // Indices are narrowed to int32, the dtype that tetrahedraArgument and the docstrings use for
    // tetrahedra.
    for (int k = 0; k < 4; ++k) t[4 * i + k] = static_cast<std::int32_t>(tets[i][k]);
  }
  return py::make_tuple(positionArray, tetArray);
}

// Shows colliding counts over totals, for example "<quorvel.Result colliding_a=12/500
// colliding_b=0/500>".
std::string resultRepr(const Result& result) {
  const auto count = [](const py::array_t<bool>& colliding) {
    std::size_t n = 0;
    for (py::ssize_t i = 0; i < colliding.size(); ++i) n += colliding.data()[i] ? 1 : 0;
    return n;
  };
  return "<quorvel.Result colliding_a=" + std::to_string(count(result.collidingA)) + "/" +
         std::to_string(result.collidingA.size()) + " colliding_b=" + std::to_string(count(result.collidingB)) + "/" +
         std::to_string(result.collidingB.size()) + ">";
}

}  // namespace
}  // namespace quorvel_python

PYBIND11_MODULE(_quorvel, m) {
  using namespace quorvel_python;
  m.doc() = kModuleDoc;

  m.def("load_tetgen", &loadTetGen, py::arg("base"),
        "Reads <base>.node and <base>.ele; returns (positions, tetrahedra): float32 of shape (n, 3) and int32 of "
        "shape (m, 4), zero-based.");

  py::class_<Result>(m, "Result", "What one detect() found and measured.")
      .def_readonly("partner_a", &Result::partnerA, "int32 per tetrahedron of A: a partner it intersects, or -1")
      .def_readonly("partner_b", &Result::partnerB, "int32 per tetrahedron of B: a partner it intersects, or -1")
      .def_readonly("colliding_a", &Result::collidingA, "bool per tetrahedron of A")
      .def_readonly("colliding_b", &Result::collidingB, "bool per tetrahedron of B")
      .def_readonly("collision_pairs", &Result::collisionPairs,
                    "colliding pairs (grid-pairs and both brute forces), else None")
      .def_readonly("potential_pairs", &Result::potentialPairs,
                    "meetings of two boxes in a cell before each pair is kept once (grid-pairs), else None")
      .def_readonly("unique_pairs", &Result::uniquePairs, "candidate pairs, each once (grid-pairs), else None")
      .def_readonly("self_pairs_a", &Result::selfPairsA, "colliding pairs within A, where counted, else None")
      .def_readonly("self_pairs_b", &Result::selfPairsB, "colliding pairs within B, where counted, else None")
      .def_readonly("timings", &Result::timings, "phase timings in milliseconds, in the order the phases ran")
      .def("__repr__", &resultRepr);

  // The shared_ptr holder matches makeDetector's return type, which lets py::init take the factory
  // directly.
  py::class_<GuardedDetector, std::shared_ptr<GuardedDetector>>(
      m, "Detector",
      "Finds the colliding tetrahedra of two meshes whose tetrahedra are fixed and whose vertices move.\n\n"
      "method: 'grid' (hierarchical hash grid, narrow phase during the walk), 'grid-pairs' (the grid with a "
      "candidate-pair list), 'brute-force' (a thread per tetrahedron of A), 'brute-force-pairs' (a thread per "
      "pair), 'cpu' (the CPU reference).\n"
      "test: 'sat', 'sat-mtv', 'gjk', 'sat-faces' (SAT without edge axes).\n"
      "hash: the grid's cell hash, 0 to 3, or 4 for the layered table.\n"
      "table: the grid's table, 'hashed' (cells hashed into buckets, with hash) or 'sorted' (each tetrahedron "
      "once, the cells sorted; hash is not read).\n"
      "Each detector has its own state: detectors on different threads run at the same time.")
      .def(py::init(&makeDetector), py::arg("tets_a"), py::arg("tets_b"), py::arg("n_vertices_a"),
           py::arg("n_vertices_b"), py::arg("method") = "grid", py::arg("test") = "sat",
           py::arg("hash") = 0, py::arg("table") = "hashed", py::arg("self_collision") = false,
           py::arg("block_size") = 128)
      .def("detect", &detect, py::arg("pos_a"), py::arg("pos_b"),
           "Finds the colliding tetrahedra for vertex positions pos_a (n_vertices_a, 3) and pos_b "
           "(n_vertices_b, 3): C-contiguous floats, read in place when float32. Releases the GIL while it runs.");

  // Adds the Scene and Contacts classes to the same module.
  bindScene(m);
}
