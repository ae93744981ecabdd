/*
 * Allocates, uploads, resets and reads back one mesh's device arrays and its device record. malloc
 * frees any earlier arrays, stores the counts, allocates each array and hands it at once to its
 * owner in m_buffers, then uploads the host record last so that the device copy carries every
 * pointer. Results live on the device as {partner, frame} pairs; each getter first downloads them
 * into hostIndicesCollision and then copies out the partner word. release drops every owner and
 * clears the record but keeps objectId, which malloc needs to have been set before.
 */
#include "vorx_tetrahedron/objects/coll_obj_cuda.hpp"

#include <algorithm>

#include "vorx_tetrahedron/common/cuda_check.hpp"
#include "vorx_tetrahedron/common/launch_shape.hpp"

namespace vorx {

namespace {

// Matches what resetIndicesCollision writes: bytes of 0xFF make each int -1.
constexpr int2 kNoCollision{-1, -1};
constexpr CollisionData::BarycentricData kNoBarycentric{-1, {0.0f, 0.0f, 0.0f, 0.0f}};

}  // namespace

CollObjCuda::~CollObjCuda() { release(); }

// The call texts of the allocations are part of the error line a user sees,
// so each call is written out as it should read.
void CollObjCuda::malloc(uint32_t numPositions, uint32_t numIndices) {
  // A second malloc on the same object frees the earlier arrays first; objectId survives this
  // call.
  release();
  m_data.numPositions = numPositions;
  m_data.numIndices = numIndices;
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_positions), numPositions * sizeof(float4)));
  m_buffers.positions.adopt(m_data.d_positions, numPositions);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_indices), numIndices * sizeof(uint4)));
  m_buffers.indices.adopt(m_data.d_indices, numIndices);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_indicesCollision), numIndices * sizeof(int2)));
  m_buffers.indicesCollision.adopt(m_data.d_indicesCollision, numIndices);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_indicesSelfCollision), numIndices * sizeof(int2)));
  m_buffers.indicesSelfCollision.adopt(m_data.d_indicesSelfCollision, numIndices);
  hostIndicesCollision.resize(numIndices, kNoCollision);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_indicesBarycentric),
                             numIndices * sizeof(CollisionData::BarycentricData)));
  m_buffers.barycentric.adopt(m_data.d_indicesBarycentric, numIndices);
  // One partial box and extent slot per block of BLOCK_BB tetrahedra, for the four per-block
  // arrays below.
  GRID_BB = static_cast<int32_t>(blocksFor(numIndices, static_cast<unsigned>(BLOCK_BB)));
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_gridMinBox), GRID_BB * sizeof(float3)));
  m_buffers.gridMinBox.adopt(m_data.d_gridMinBox, GRID_BB);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_gridMaxBox), GRID_BB * sizeof(float3)));
  m_buffers.gridMaxBox.adopt(m_data.d_gridMaxBox, GRID_BB);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_gridMinAxis), GRID_BB * sizeof(float)));
  m_buffers.gridMinAxis.adopt(m_data.d_gridMinAxis, GRID_BB);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&m_data.d_gridMaxAxis), GRID_BB * sizeof(float)));
  m_buffers.gridMaxAxis.adopt(m_data.d_gridMaxAxis, GRID_BB);
  // axes holds one float per tetrahedron but is kept outside m_data, so the device record does not
  // point to it.
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&axes), numIndices * sizeof(float)));
  m_buffers.axes.adopt(axes, numIndices);
  VORX_CHECK_CUDA(cudaMalloc(reinterpret_cast<void**>(&d_data), sizeof(CollObjData)));
  m_buffers.record.adopt(d_data, 1);
  // Must come after every allocation: the device record is a byte copy of m_data, so any later
  // change to m_data needs another upload.
  VORX_CHECK_CUDA(cudaMemcpy(d_data, &m_data, sizeof(CollObjData), cudaMemcpyHostToDevice));
}

void CollObjCuda::memcpyPositions(float* positions) {
  VORX_CHECK_CUDA(
      cudaMemcpy(m_data.d_positions, positions, m_data.numPositions * sizeof(float4), cudaMemcpyHostToDevice));
}

void CollObjCuda::memcpyIndices(unsigned int* indices) {
  VORX_CHECK_CUDA(cudaMemcpy(m_data.d_indices, indices, m_data.numIndices * sizeof(uint4), cudaMemcpyHostToDevice));
}

void CollObjCuda::resetIndicesCollision() {
  // Filling every byte with 0xFF sets both words of every pair to -1, that is {-1, -1}, with no
  // kernel launch.
  cudaMemset(m_data.d_indicesCollision, 0xFF, m_data.numIndices * sizeof(int2));
  cudaMemset(m_data.d_indicesSelfCollision, 0xFF, m_data.numIndices * sizeof(int2));
}

void CollObjCuda::downloadIndicesCollision() {
  hostIndicesCollision.resize(m_data.numIndices, kNoCollision);
  cudaMemcpy(hostIndicesCollision.data(), m_data.d_indicesCollision, m_data.numIndices * sizeof(int2),
             cudaMemcpyDeviceToHost);
}

// The destination vectors are grown to the object's size when they are
// smaller: a download never writes past a caller's vector.
void CollObjCuda::getIndicesCollision(std::vector<int>& indicesCollision) {
  downloadIndicesCollision();
  // The caller's vector is grown but never shrunk; entries past numIndices are left as they were.
  if (indicesCollision.size() < m_data.numIndices) indicesCollision.resize(m_data.numIndices, -1);
  for (uint32_t i = 0; i < m_data.numIndices; ++i) indicesCollision[i] = hostIndicesCollision[i].x;
}

void CollObjCuda::getIndicesCollision(std::vector<int>& indicesCollision,
                                      std::vector<CollisionData::BarycentricData>& barycentric) {
  downloadIndicesCollision();
  if (barycentric.size() < m_data.numIndices) barycentric.resize(m_data.numIndices, kNoBarycentric);
  cudaMemcpy(barycentric.data(), m_data.d_indicesBarycentric,
             m_data.numIndices * sizeof(CollisionData::BarycentricData), cudaMemcpyDeviceToHost);
  if (indicesCollision.size() < m_data.numIndices) indicesCollision.resize(m_data.numIndices, -1);
  for (uint32_t i = 0; i < m_data.numIndices; ++i) indicesCollision[i] = hostIndicesCollision[i].x;
}

void CollObjCuda::getIndicesCollision(std::vector<int>& indicesCollision, int frame) {
  downloadIndicesCollision();
  if (indicesCollision.size() < m_data.numIndices) indicesCollision.resize(m_data.numIndices);
  // Every entry starts at -1, so a result stamped with another frame reads as no partner.
  std::fill_n(indicesCollision.begin(), m_data.numIndices, -1);
  for (uint32_t i = 0; i < m_data.numIndices; ++i) {
    if (hostIndicesCollision[i].y == frame) indicesCollision[i] = hostIndicesCollision[i].x;
  }
}

void CollObjCuda::release() {
  // Dropping the owners frees the arrays; the pointers are then cleared so that none is left
  // pointing at freed memory.
  m_buffers = Buffers{};
  const int32_t objectId = m_data.objectId;
  m_data = CollObjData{};
  m_data.objectId = objectId;
  d_data = nullptr;
  axes = nullptr;
}

}  // namespace vorx
