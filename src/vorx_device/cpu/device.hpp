#pragma once
// The CPU device: everything CUDA C++ source needs to compile and run on the host.

#include <cmath>
#include <cstdio>

#include "vorx_device/cpu/atomics.hpp"
#include "vorx_device/cpu/bit_intrinsics.hpp"
#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/launch.hpp"
#include "vorx_device/cpu/qualifiers.hpp"
#include "vorx_device/cpu/runtime.hpp"
#include "vorx_device/cpu/thread_index.hpp"
#include "vorx_device/cpu/vector_types.hpp"
