/*
 * Exposes a multi-body vorx::Scene to Python. Each GuardedScene pairs a scene with a mutex. Every
 * method first checks and converts its Python arguments with the GIL held, then takes the lock for
 * the library call. detect() is the one call that also releases the GIL. Before releasing it,
 * detect() asks an optional Python body filter about every pair of bodies. It then maps library
 * exceptions to ValueError or KeyError and copies the scene's contact view into a Contacts object
 * of numpy arrays owned by Python.
 */
#include "scene_bindings.hpp"

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "vorx_tetrahedron/scene.hpp"

namespace py = pybind11;

namespace quorvel_python {
namespace {

/// What one detect() found: arrays of its own, which no later detection changes.
struct Contacts {
  py::array_t<std::int32_t> pairs;
  // Stays None unless contacts were requested; volumes and centroids stay None unless volumes
  // were.
  py::object normals = py::none();
  py::object depths = py::none();
  py::object volumes = py::none();
  py::object centroids = py::none();
  double milliseconds = 0.0;
};

/// A scene and the lock that keeps one thread in it at a time: detect()
/// runs without the GIL.
struct GuardedScene {
  vorx::Scene scene;
  std::mutex busy;
};

vorx::BodyId bodyArgument(GuardedScene& guarded, py::handle value) {
  // Python bools are ints too, so they are rejected here by name. Any other object with __index__,
  // numpy integers included, is accepted.
  if (py::isinstance<py::bool_>(value) || !py::hasattr(value, "__index__")) {
    throw py::value_error("body must be an int body id, not " + py::repr(value).cast<std::string>());
  }
  const long long id = py::int_(py::reinterpret_borrow<py::object>(value)).cast<long long>();
  // The range test runs before the cast to BodyId, so a value such as -1 or 2^40 raises KeyError
  // instead of wrapping into some other id.
  if (id < 0 || id > INT32_MAX || !guarded.scene.contains(static_cast<vorx::BodyId>(id))) {
    throw py::key_error("body " + std::to_string(id) + " is not in the scene");
  }
  return static_cast<vorx::BodyId>(id);
}

vorx::SelfCollision selfCollisionArgument(py::handle value) {
  if (py::isinstance<py::bool_>(value)) {
    // True means the vertex-sharing mode, so self_collision=True and 'skip-shared-vertex' behave
    // the same.
    return value.cast<bool>() ? vorx::SelfCollision::kSkipSharedVertex : vorx::SelfCollision::kOff;
  }
  if (py::isinstance<py::str>(value)) {
    const std::string mode = value.cast<std::string>();
    if (mode == "skip-shared-vertex") return vorx::SelfCollision::kSkipSharedVertex;
    if (mode == "skip-shared-face") return vorx::SelfCollision::kSkipSharedFace;
    if (mode == "all") return vorx::SelfCollision::kAll;
  }
  // Unknown strings and every other type end up here.
  throw py::value_error(
      "self_collision must be False, True (tetrahedra sharing a vertex skipped), 'skip-shared-vertex', "
      "'skip-shared-face' or 'all', not " + py::repr(value).cast<std::string>());
}

template <typename T>
py::array_t<float> floatArray(const vorx::ArrayView<T>& view, py::ssize_t columns) {
  const auto rows = static_cast<py::ssize_t>(view.size());
  // One column gives a 1-D (rows,) array, which is how depths and volumes come out. Two or more
  // give (rows, columns).
  py::array_t<float> array = columns == 1 ? py::array_t<float>(rows) : py::array_t<float>({rows, columns});
  // The byte count is rows times sizeof(T), so each T must be exactly `columns` packed floats.
  // Zero rows skip the copy, whatever the view's pointer is.
  if (rows != 0) std::memcpy(array.mutable_data(), view.data, view.size() * sizeof(T));
  return array;
}

Contacts contactsOf(const vorx::ContactView& view, bool contacts, bool volumes, double milliseconds) {
  Contacts result;
  const auto rows = static_cast<py::ssize_t>(view.size());
  result.pairs = py::array_t<std::int32_t>({rows, py::ssize_t{4}});
  // Each BodyTetPair is copied as one row of four int32s: body_a, tet_a, body_b, tet_b.
  if (rows != 0) std::memcpy(result.pairs.mutable_data(), view.pairs.data, view.size() * sizeof(vorx::BodyTetPair));
  if (contacts) {
    result.normals = floatArray(view.normals, 3);
    result.depths = floatArray(view.depths, 1);
  }
  // With volumes=True and contacts=False the library computes contacts too, since detect asks for
  // kContactsAndVolumes, but only volumes and centroids are exported.
  if (volumes) {
    result.volumes = floatArray(view.volumes, 1);
    result.centroids = floatArray(view.centroids, 3);
  }
  result.milliseconds = milliseconds;
  return result;
}

// Counts and tetrahedra are checked, and flattened to int32, before the lock is taken, so a bad
// array never waits on a running detection.
vorx::BodyId addBody(GuardedScene& guarded, py::handle tets, py::handle numVertices) {
  const unsigned int vertices = vertexCountArgument(numVertices, "n_vertices");
  const std::vector<vorx::Vector4u> checked = tetrahedraArgument(tets, "tets", vertices, "n_vertices");
  std::vector<std::int32_t> flat(4 * checked.size());
  for (std::size_t t = 0; t < checked.size(); ++t) {
    for (int k = 0; k < 4; ++k) flat[4 * t + k] = static_cast<std::int32_t>(checked[t][k]);
  }
  const std::lock_guard<std::mutex> lock(guarded.busy);
  try {
    return guarded.scene.addBody(flat.data(), checked.size(), vertices);
  } catch (const std::invalid_argument& error) {
    // The library's own rejection is re-raised as ValueError with the argument name in front.
    throw py::value_error(std::string("tets: ") + error.what());
  }
}

void setPositions(GuardedScene& guarded, py::handle body, py::handle positions) {
  const vorx::BodyId id = bodyArgument(guarded, body);
  // The expected row count is the body's own vertex count, so a wrong shape fails before the lock
  // and before the scene changes.
  const PositionsView view = positionsArgument(positions, "pos", guarded.scene.vertexCount(id));
  const std::lock_guard<std::mutex> lock(guarded.busy);
  guarded.scene.setPositions(id, view.data(), guarded.scene.vertexCount(id));
}

Contacts detect(GuardedScene& guarded, py::handle selfCollision, bool contacts, bool volumes, const std::string& test,
                const std::optional<py::function>& bodyFilter) {
  vorx::DetectOptions options;
  options.selfCollision = selfCollisionArgument(selfCollision);
  options.test = static_cast<vorx::PairTest>(testArgument(test));
  // Volumes win over contacts. Example: contacts=True, volumes=False gives kContacts; volumes=True
  // gives kContactsAndVolumes whatever contacts is.
  options.detail = volumes    ? vorx::ContactDetail::kContactsAndVolumes
                   : contacts ? vorx::ContactDetail::kContacts
                              : vorx::ContactDetail::kPairs;
  if (bodyFilter) {
    // Python is asked here, with the GIL, for every pair of bodies; the
    // library then reads the answers without it.
    const std::vector<vorx::BodyId> ids = guarded.scene.bodies();
    auto allowed = std::make_shared<std::vector<std::pair<vorx::BodyId, vorx::BodyId>>>();
    // Each unordered pair is asked once, a == b included for self-collision. With n bodies that is
    // n(n+1)/2 Python calls, and an exception from the filter propagates before anything is
    // locked.
    for (std::size_t a = 0; a < ids.size(); ++a) {
      for (std::size_t b = a; b < ids.size(); ++b) {
        // The return value is judged by Python truthiness, so any object, not only bool, is
        // accepted.
        if (py::bool_((*bodyFilter)(ids[a], ids[b]))) allowed->emplace_back(ids[a], ids[b]);
      }
    }
    // The lambda holds a shared_ptr, so the list outlives this call however the options are
    // copied. Pairs were appended in loop order, which is sorted by (a, b) when bodies() is
    // ascending, the order binary_search needs.
    options.bodyPairFilter = [allowed](vorx::BodyId a, vorx::BodyId b) {
      return std::binary_search(allowed->begin(), allowed->end(), std::make_pair(a, b));
    };
  }
  vorx::ContactView view;
  {
    py::gil_scoped_release released;
    const std::lock_guard<std::mutex> lock(guarded.busy);
    // The handlers are ordered from narrow to broad because invalid_argument and out_of_range both
    // derive from logic_error. Any other logic_error is treated as a body without positions.
    try {
      view = guarded.scene.detect(options);
    } catch (const std::invalid_argument& error) {
      // The GIL is taken back before the Python-side exception is raised.
      py::gil_scoped_acquire held;
      throw py::value_error(error.what());
    } catch (const std::out_of_range& error) {
      py::gil_scoped_acquire held;
      throw py::key_error(error.what());
    } catch (const std::logic_error& error) {  // a body without positions
      py::gil_scoped_acquire held;
      throw py::value_error(std::string(error.what()) + ": call set_positions(body, pos) first");
    }
  }
  // This runs with the GIL held again, because it builds numpy arrays from the view.
  return contactsOf(view, contacts, volumes, guarded.scene.stats().milliseconds);
}

// Example: three pairs with contacts requested give "<quorvel.Contacts pairs=3 normals>".
std::string contactsRepr(const Contacts& c) {
  return "<quorvel.Contacts pairs=" + std::to_string(c.pairs.shape(0)) +
         (c.normals.is_none() ? "" : " normals") + (c.volumes.is_none() ? "" : " volumes") + ">";
}

}  // namespace

void bindScene(py::module_& m) {
  py::class_<Contacts>(m, "Contacts", "Every colliding pair of one Scene.detect(), with what it was asked for.")
      .def_readonly("pairs", &Contacts::pairs,
                    "int32 (k, 4): body_a, tet_a, body_b, tet_b; body_a < body_b, or body_a == body_b and "
                    "tet_a < tet_b; sorted by the four columns")
      .def_readonly("normals", &Contacts::normals,
                    "float32 (k, 3): unit normals from tet_a's side to tet_b's (moving tet_b by depth along it "
                    "separates the pair), or None without contacts")
      .def_readonly("depths", &Contacts::depths, "float32 (k,): the least translation that separates, or None")
      .def_readonly("volumes", &Contacts::volumes, "float32 (k,): the intersection's volume, or None")
      .def_readonly("centroids", &Contacts::centroids, "float32 (k, 3): the intersection's centroid, or None")
      .def_readonly("milliseconds", &Contacts::milliseconds, "the detection's time on the host clock")
      .def("__len__", [](const Contacts& c) { return c.pairs.shape(0); })
      .def("__repr__", &contactsRepr);

  // The shared_ptr holder keeps the scene and its mutex in one place for the whole of the Python
  // object's life.
  py::class_<GuardedScene, std::shared_ptr<GuardedScene>>(
      m, "Scene",
      "Many deforming tetrahedral bodies; detect() lists every colliding pair of tetrahedra.\n\n"
      "    scene = quorvel.Scene()\n"
      "    a = scene.add_body(tets_a, n_vertices_a)\n"
      "    scene.set_positions(a, pos_a)\n"
      "    c = scene.detect(contacts=True)\n\n"
      "Unknown body ids raise KeyError; bad arrays, NaN coordinates and bodies without positions raise "
      "ValueError, before anything changes. Scenes are independent: two on two threads run at once.")
      .def(py::init([] { return std::make_shared<GuardedScene>(); }))
      .def("add_body", &addBody, py::arg("tets"), py::arg("n_vertices"),
           "Adds a body of tetrahedra tets (m, 4) over n_vertices vertices; returns its id (an int).")
      .def(
          "remove_body",
          [](GuardedScene& guarded, py::handle body) {
            // The id is checked before locking, so an unknown id raises KeyError without waiting
            // on a detection.
            const vorx::BodyId id = bodyArgument(guarded, body);
            const std::lock_guard<std::mutex> lock(guarded.busy);
            guarded.scene.removeBody(id);
          },
          py::arg("body"), "Removes a body; the other ids stay valid.")
      .def("set_positions", &setPositions, py::arg("body"), py::arg("pos"),
           "Copies the body's vertex positions (n_vertices, 3): C-contiguous floats, float32 read in place.")
      .def(
          "set_collision_filter",
          [](GuardedScene& guarded, py::handle body, std::uint32_t group, std::uint32_t mask) {
            const vorx::BodyId id = bodyArgument(guarded, body);
            const std::lock_guard<std::mutex> lock(guarded.busy);
            // group and mask arrive as uint32, so pybind rejects negative or oversized values
            // before this runs.
            guarded.scene.setCollisionFilter(id, group, mask);
          },
          py::arg("body"), py::arg("group"), py::arg("mask"),
          "Bodies a and b are tested when group(a) & mask(b) and group(b) & mask(a); new bodies: group 1, mask all.")
      .def("detect", &detect, py::arg("self_collision") = false, py::arg("contacts") = false,
           py::arg("volumes") = false, py::arg("test") = "sat", py::arg("body_filter") = py::none(),
           "Every colliding pair of tetrahedra of the bodies' current positions.\n\n"
           "self_collision: False, True or 'skip-shared-vertex' (pairs within a body that share no vertex), "
           "'skip-shared-face', 'all'.\n"
           "contacts: normals and depths; volumes: intersection volumes and centroids.\n"
           "test: 'sat', 'sat-mtv', 'gjk', 'sat-faces'.\n"
           "body_filter: None, or f(body_a, body_b) -> bool, asked once per pair of bodies (a <= b; a == b for "
           "self-collision) before anything is tested.\nReleases the GIL while it runs.")
      .def_property_readonly("bodies",
                             [](const GuardedScene& guarded) { return guarded.scene.bodies(); },
                             "the body ids, ascending")
      .def("__len__", [](const GuardedScene& guarded) { return guarded.scene.bodyCount(); })
      .def("__contains__", [](const GuardedScene& guarded, vorx::BodyId body) {
        // The argument is typed BodyId, so pybind converts the key before the lookup, and a
        // non-integer key fails that conversion instead of reaching the scene.
        return guarded.scene.contains(body);
      });
}

}  // namespace quorvel_python
