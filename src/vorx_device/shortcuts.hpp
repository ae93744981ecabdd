#pragma once
// Whether device code takes an early exit that saves some threads work at
// the price of a longer path in the code.
//
// On the CPU a thread that exits early just saves the work. On a GPU the
// longer path costs every thread of the kernel registers, and the hot
// kernels are bound by registers (docs/cuda-resources.md): the SAT's
// deep-point shortcut took the grid's narrow phase on sm_80 from 64 to
// 118-146 registers, and its occupancy from 50% to 25% or less. The choice
// is the build's, the same in its host and its device code, so that every
// method of one build makes the same decisions.

namespace vorx::device {

#if defined(VORX_DEVICE_CUDA)
inline constexpr bool kShortcutsPayOff = false;
#else
inline constexpr bool kShortcutsPayOff = true;
#endif

// Whether device code lays per-lane values out in short arrays for the
// compiler to compute several at a time. The host's compiler turns loops
// over such arrays into vector instructions; on a GPU, where every thread is
// already a lane, the arrays would leave the registers for local memory.
// Both layouts compute every value with the same operations, so that the
// answers are the same bit for bit.
#if defined(VORX_DEVICE_CUDA)
inline constexpr bool kArraysOfLanesPayOff = false;
#else
inline constexpr bool kArraysOfLanesPayOff = true;
#endif

}  // namespace vorx::device
