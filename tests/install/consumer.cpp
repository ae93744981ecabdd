/*
 * Builds against the installed headers and touches each public part once: a printing callback, a
 * collision object that is allocated, reset and read back, and a two-body scene passed to
 * detection. Exit status 0 needs the reset entry to read -1 and detection to report exactly one
 * contact.
 */
#include <vorx_tetrahedron/collision_detection_cuda.h>
#include <vorx_tetrahedron/objects/coll_obj_cuda.hpp>
#include <vorx_tetrahedron/scene.hpp>

#include <cstdio>

struct PrintingCallback : vorx::Callback {
  using vorx::Callback::Callback;
  void invoke() override { std::printf("idA: %d\nidB: %d\n", idA, idB); }
};

int main() {
  PrintingCallback callback(0, 1);
  callback.invoke();
  vorx::CollObjCuda object;
  object.malloc(4, 1);
  object.resetIndicesCollision();
  std::vector<int> results(1);
  object.getIndicesCollision(results);

  // Two unit tetrahedra, the second shifted into the first: one pair.
  vorx::Scene scene;
  const std::vector<std::int32_t> tet{0, 1, 2, 3};
  const std::vector<float> a{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<float> b = a;
  // Adding 0.2 to each x (indices 0, 3, 6, 9) slides the copy along x while it still overlaps the
  // first.
  for (std::size_t i = 0; i < b.size(); i += 3) b[i] += 0.2f;
  scene.setPositions(scene.addBody(tet, 4), a);
  scene.setPositions(scene.addBody(tet, 4), b);
  const vorx::ContactView contacts = scene.detect();
  return results[0] == -1 && contacts.size() == 1 ? 0 : 1;
}
