// Places two small tetrahedral meshes on the device and prints the results
// of a reset: every tetrahedron reads -1 (no collision) until a detection runs.

#include <cstdio>
#include <vector>

#include "vorx_tetrahedron/device_choice/device_choice.hpp"
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

namespace {

// A unit cube split into five tetrahedra, shifted by `offset` along x.
struct Mesh {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<unsigned int> indices;
};

Mesh makeCube(float offset) {
  Mesh mesh;
  for (int i = 0; i < 8; ++i) {
    mesh.positions.insert(mesh.positions.end(),
                          {offset + static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                           static_cast<float>((i >> 2) & 1)});
  }
  mesh.indices = {0, 1, 2, 4, 1, 3, 2, 7, 1, 4, 5, 7, 2, 4, 6, 7, 1, 2, 4, 7};
  return mesh;
}

// The device takes four floats per vertex (x, y, z, 1).
std::vector<float> toFloat4(const std::vector<float>& positions) {
  std::vector<float> padded;
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
    padded.insert(padded.end(), {positions[i], positions[i + 1], positions[i + 2], 1.0f});
  }
  return padded;
}

void placeAndPrint(const char* name, int objectId, Mesh& mesh) {
  vorx::CollObjCuda object;
  object.m_data.objectId = objectId;
  const auto numPositions = static_cast<uint32_t>(mesh.positions.size() / 3);
  const auto numIndices = static_cast<uint32_t>(mesh.indices.size() / 4);
  object.malloc(numPositions, numIndices);
  object.memcpyIndices(mesh.indices.data());
  std::vector<float> positions = toFloat4(mesh.positions);
  object.memcpyPositions(positions.data());
  object.resetIndicesCollision();

  std::vector<int> results(numIndices);
  object.getIndicesCollision(results);
  std::printf("%s: %u vertices, %u tetrahedra, results:", name, numPositions, numIndices);
  for (int result : results) std::printf(" %d", result);
  std::printf("\n");
}

}  // namespace

int main() {
  vorx::wrapper_cuda::initCuda();
  Mesh a = makeCube(0.0f);
  Mesh b = makeCube(0.5f);
  placeAndPrint("mesh A", 0, a);
  placeAndPrint("mesh B", 1, b);
  return 0;
}
