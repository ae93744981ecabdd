#pragma once
// How a kernel runs the narrow-phase test its caller selected, on two
// tetrahedra held by value, the calling thread's own first.
//
// A kernel is instantiated for one of these test types:
//   InlinedSat           the SAT (overlap test 0) compiled into the kernel,
//   InlinedCanonicalSat  the same on tetrahedra stored in canonical order
//                        (the grid's), without ordering them again,
//   CalledOverlapTest    any test, called through its OverlapTestFn.
// The inlined SATs make the decisions the called SAT makes, bit for bit; they
// exist because an indirect call cannot be inlined: its ABI passes the
// vertex pointers through local memory and reserves the callee's registers
// (GJK's are the most), which on a GPU takes a kernel's occupancy with it.
// withOverlapCall picks the type once per launch on the host.
//
// Where lanes pay off (the host), kernels gather the pairs they test into
// batches: kTestsInBatches says for which test, and testBatch runs it.

#include <type_traits>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"
#include "vorx_tetrahedron/narrow_phase/sat_lanes.cuh"

namespace vorx::cuda {

using narrow_phase::TetVertices;

struct InlinedSat {
  __device__ __forceinline__ bool operator()(const TetVertices& own, const TetVertices& other) const {
    return narrow_phase::satOverlap<narrow_phase::EdgeAxes::kAll>(own, other);
  }
};

struct InlinedCanonicalSat {
  __device__ __forceinline__ bool operator()(const TetVertices& own, const TetVertices& other) const {
    return narrow_phase::satOverlapCanonical(own, other);
  }
};

struct CalledOverlapTest {
  OverlapTestFn test;

  __device__ __forceinline__ bool operator()(const TetVertices& own, const TetVertices& other) const {
    const float3* a[4] = {&own.v[0], &own.v[1], &own.v[2], &own.v[3]};
    const float3* b[4] = {&other.v[0], &other.v[1], &other.v[2], &other.v[3]};
    return test(a, b);
  }
};

/// Whether kernels running `Test` gather their pairs into batches of up to
/// narrow_phase::kSatBatch: the canonical SAT, where lanes pay off.
template <typename Test>
inline constexpr bool kTestsInBatches =
    device::kArraysOfLanesPayOff && std::is_same<Test, InlinedCanonicalSat>::value;

/// hit[k] = test(*a[k], *b[k]) for k < count <= narrow_phase::kSatBatch.
template <typename Test>
__device__ __forceinline__ void testBatch(const Test& test, const TetVertices* const* a, const TetVertices* const* b,
                                          int count, bool* hit) {
  if constexpr (std::is_same<Test, InlinedCanonicalSat>::value) {
    narrow_phase::satOverlapCanonicalBatch(a, b, count, hit);
  } else {
    for (int k = 0; k < count; ++k) hit[k] = test(*a[k], *b[k]);
  }
}

/// Calls f with the test type to launch `choice` with: Sat where it is the
/// SAT, otherwise CalledOverlapTest with its device function.
template <typename Sat, typename F>
void withOverlapCall(const NarrowPhaseChoice& choice, F&& f) {
  if (choice.inlineSat) {
    f(Sat{});
  } else {
    f(CalledOverlapTest{choice.test});
  }
}

}  // namespace vorx::cuda
