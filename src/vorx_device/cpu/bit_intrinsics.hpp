#pragma once
// CUDA's integer bit intrinsics that device code uses, on the host's builtins.

#include "vorx_device/cpu/qualifiers.hpp"

/// One plus the index of x's least significant set bit; 0 for x == 0.
__forceinline__ int __ffs(int x) { return __builtin_ffs(x); }
