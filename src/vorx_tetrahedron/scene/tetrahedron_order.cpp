#include "vorx_tetrahedron/scene/tetrahedron_order.hpp"

#include <algorithm>
#include <cstdint>

namespace vorx::scene {
namespace {

constexpr int kBitsPerAxis = 10;

/// The low kBitsPerAxis bits of v, two zero bits after each.
std::uint32_t spreadBits(std::uint32_t v) {
  std::uint32_t spread = 0;
  for (int bit = 0; bit < kBitsPerAxis; ++bit) spread |= ((v >> bit) & 1u) << (3 * bit);
  return spread;
}

/// A coordinate's cell of 2^kBitsPerAxis along [lo, hi], in double: a body
/// may span most of the float range.
std::uint32_t cellAlong(double v, double lo, double hi) {
  constexpr double kCells = double(1u << kBitsPerAxis);
  const double extent = hi - lo;
  if (!(extent > 0.0)) return 0;
  const double cell = (v - lo) / extent * kCells;
  return static_cast<std::uint32_t>(std::clamp(cell, 0.0, kCells - 1.0));
}

}  // namespace

std::vector<int> spatialOrder(const std::int32_t* tets, std::size_t numTets, const float* xyz, const float lo[3],
                              const float hi[3]) {
  std::vector<std::uint32_t> code(numTets);
  for (std::size_t t = 0; t < numTets; ++t) {
    std::uint32_t c = 0;
    for (int axis = 0; axis < 3; ++axis) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += xyz[3 * static_cast<std::size_t>(tets[4 * t + k]) + axis];
      c |= spreadBits(cellAlong(0.25 * sum, lo[axis], hi[axis])) << axis;
    }
    code[t] = c;
  }
  // A stable radix sort of the indices by code, kDigitBits at a time: ties
  // keep the caller's order. Once per body, it is most of the first
  // detection's extra cost, which a comparison sort doubled.
  constexpr int kDigitBits = 10;
  constexpr std::uint32_t kDigits = 1u << kDigitBits;
  std::vector<int> order(numTets), sorted(numTets);
  for (std::size_t t = 0; t < numTets; ++t) order[t] = static_cast<int>(t);
  for (int shift = 0; shift < 3 * kBitsPerAxis; shift += kDigitBits) {
    std::vector<std::size_t> start(kDigits + 1, 0);
    for (const int t : order) ++start[((code[t] >> shift) & (kDigits - 1)) + 1];
    for (std::uint32_t d = 0; d < kDigits; ++d) start[d + 1] += start[d];
    for (const int t : order) sorted[start[(code[t] >> shift) & (kDigits - 1)]++] = t;
    order.swap(sorted);
  }
  return order;
}

std::vector<int> storedVertices(const std::int32_t* tets, const std::vector<int>& order, std::size_t numVertices) {
  std::vector<int> stored(numVertices, -1);
  int next = 0;
  for (const int t : order) {
    for (int k = 0; k < 4; ++k) {
      int& place = stored[static_cast<std::size_t>(tets[4 * static_cast<std::size_t>(t) + k])];
      if (place < 0) place = next++;
    }
  }
  for (int& place : stored) {
    if (place < 0) place = next++;
  }
  return stored;
}

}  // namespace vorx::scene
