#pragma once
// quorvel.Scene and quorvel.Contacts: scenes of many bodies, every colliding
// tetrahedron pair with its contact, as numpy arrays.

#include <pybind11/pybind11.h>

namespace quorvel_python {

void bindScene(pybind11::module_& m);

}  // namespace quorvel_python
