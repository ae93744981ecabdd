#pragma once
// Launch policies: what a kernel is compiled for, tied at compile time to
// how it is launched and to the shared arrays it sizes by it, as CUB's
// agent policies do. A kernel names its policy in __launch_bounds__, its
// launcher checks a block size against the same policy.

#include "vorx_tetrahedron/common/launch_shape.hpp"

namespace vorx {

template <unsigned MaxBlockThreads>
struct LaunchPolicy {
  /// The largest block the kernel is compiled for and may be launched with.
  static constexpr unsigned kMaxBlockThreads = MaxBlockThreads;
  static_assert(MaxBlockThreads >= 1 && MaxBlockThreads <= kMaxBlockSize, "a block of 1 to 1024 threads");

  /// The block a launch asked for `requested` threads runs with: as asked,
  /// or the most the kernel is compiled for. The kernels run one thread per
  /// item, so their answers do not depend on it.
  static constexpr unsigned threadsFor(unsigned requested) {
    return requested < kMaxBlockThreads ? requested : kMaxBlockThreads;
  }
};

/// The grid's population runs with the caller's block size, any of 1 to
/// 1024. It is compiled for the largest, so that the compiler keeps its
/// registers within what a block of 1024 threads may hold: a kernel
/// compiled without a bound may take more registers than a large block can
/// be given, and its launch then fails on the GPU with "too many resources
/// requested". It fits in 64 registers without spilling.
using PopulationPolicy = LaunchPolicy<kMaxBlockSize>;

/// The grid's pair search: a walk over levels and cells that needs more than
/// the 64 registers a block of 1024 threads leaves (it spills there), and
/// fits in the 128 of a block of 512. Larger requested blocks run as blocks
/// of 512 (threadsFor).
using PairSearchPolicy = LaunchPolicy<512>;

/// The kernels that run an overlap test (the brute force, the grid's narrow
/// phases and its walk with the narrow phase). A test called through its
/// function pointer brings its own registers (GJK takes 253 on sm_80), which
/// no kernel can bound, and a block of 256 threads is the largest that such
/// a test fits into. Larger requested blocks run as blocks of 256
/// (threadsFor).
using NarrowPhasePolicy = LaunchPolicy<256>;

/// The bounding-box and histogram kernels, launched with blocks of BLOCK_BB
/// threads, a power of two up to 512: their shared arrays hold two entries
/// per thread of the largest block.
using BoxPassPolicy = LaunchPolicy<512>;

}  // namespace vorx
