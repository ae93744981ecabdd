#pragma once
// float3 arithmetic shared by kernels, narrow phase, grid and CPU reference;
// it runs on both the host and the device.
// Every operation is written out so that host and device round identically.

#include "vorx_device/runtime.hpp"

namespace vorx {

__host__ __device__ __forceinline__ float3 sub(const float3& a, const float3& b) {
  return make_float3(a.x - b.x, a.y - b.y, a.z - b.z);
}

__host__ __device__ __forceinline__ float3 add(const float3& a, const float3& b) {
  return make_float3(a.x + b.x, a.y + b.y, a.z + b.z);
}

__host__ __device__ __forceinline__ float3 neg(const float3& a) { return make_float3(-a.x, -a.y, -a.z); }

__host__ __device__ __forceinline__ float3 cross(const float3& a, const float3& b) {
  return make_float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

__host__ __device__ __forceinline__ float dot(const float3& a, const float3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

__host__ __device__ __forceinline__ float absf(float v) { return v < 0.0f ? -v : v; }

__host__ __device__ __forceinline__ float maxf(float a, float b) { return a > b ? a : b; }

__host__ __device__ __forceinline__ float minf(float a, float b) { return a < b ? a : b; }

/// Largest absolute component: a length that scales exactly with the vector
/// under power-of-two scaling, without a square root.
__host__ __device__ __forceinline__ float maxAbsComponent(const float3& a) {
  return maxf(absf(a.x), maxf(absf(a.y), absf(a.z)));
}

}  // namespace vorx
