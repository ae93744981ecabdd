#pragma once
// How a kernel calls the narrow-phase test the caller selected: through a
// device function pointer, chosen on the host by the overlap test index.

#include <stdexcept>

#include "vorx_device/runtime.hpp"

namespace vorx {

/// A narrow-phase test: a and b each point to four pointers, one per vertex of
/// a tetrahedron; true when the two tetrahedra are judged to intersect.
typedef bool (*OverlapTestFn)(const float3** a, const float3** b);

/// The selected test as a kernel launch takes it: its device function, and
/// whether it is the SAT, which the kernels compile in instead of calling it
/// (overlap_call.cuh); both make the same decisions.
struct NarrowPhaseChoice {
  OverlapTestFn test = nullptr;
  bool inlineSat = false;
};

/// The overlap test index of every detection entry point. 3, 4 and 5 exist
/// only on the CPU reference path.
enum OverlapTest : int {
  kOverlapTestSAT = 0,
  kOverlapTestSATMTV = 1,
  kOverlapTestGJK = 2,
  kOverlapTestMPR = 3,
  kOverlapTestGJKEPA = 4,
  kOverlapTestMPRPenetration = 5,
  kOverlapTestSATNoEdges = 8,
};

inline constexpr const char* kInvalidOverlapTestMessage = "Received invalid value. Valid Values range from 0 to 6.";

/// True for the indices that have a GPU test.
constexpr bool isGpuOverlapTest(int overlapTest) {
  return overlapTest == kOverlapTestSAT || overlapTest == kOverlapTestSATMTV || overlapTest == kOverlapTestGJK ||
         overlapTest == kOverlapTestSATNoEdges;
}

/// Throws std::invalid_argument unless the index has a GPU test.
inline void requireGpuOverlapTest(int overlapTest) {
  if (!isGpuOverlapTest(overlapTest)) throw std::invalid_argument(kInvalidOverlapTestMessage);
}

}  // namespace vorx
