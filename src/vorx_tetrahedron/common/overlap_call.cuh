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

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/narrow_phase/sat_core.cuh"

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
