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

}  // namespace vorx::device
