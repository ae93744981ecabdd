#include <vorx_tetrahedron/collision_detection_cuda.h>
#include <vorx_tetrahedron/objects/coll_obj_cuda.hpp>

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
  return results[0] == -1 ? 0 : 1;
}
