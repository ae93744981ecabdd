#pragma once
// The narrow phase a grid kernel runs on a candidate pair.

#include "vorx_tetrahedron/common/overlap_test.hpp"

namespace vorx {

/// The caller's test, called through its function pointer; or, for the SAT,
/// the SAT inlined into the kernel on the vertices as the population stored
/// them, already in canonical order, so that no pair orders them again. Both
/// make the same decisions: every test orders the vertices itself first.
struct GridNarrowPhase {
  OverlapTestFn test = nullptr;
  bool inlineSat = false;
};

/// The narrow phase of an overlap test index with a GPU test.
GridNarrowPhase gridNarrowPhase(int overlapTest);

}  // namespace vorx
