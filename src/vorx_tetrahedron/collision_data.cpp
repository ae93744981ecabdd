// Out-of-line members of the result records, so that the library and its
// callers share one definition of their layout and lifetime.

#include "vorx_tetrahedron/collision_data.h"

namespace vorx {

CollisionData::~CollisionData() = default;

Callback::Callback(int idA, int idB) : idA(idA), idB(idB) {}

Callback::~Callback() = default;

}  // namespace vorx
