#pragma once
// Failure reporting for runtime calls on the library's own memory: a failing
// call prints where it happened and what it was, and ends the process. There
// is no error result towards the caller.

#include <cstdio>
#include <cstdlib>

#include "vorx_device/runtime.hpp"

namespace vorx {

/// Ends the process with exit code 1 when `result` is an error, after printing
/// "CUDA error at <file>:<line> code=<n>(<name>) "<call>"" to standard error.
template <typename T>
void check(T result, char const* const call, const char* const file, int const line) {
  if (result) {
    std::fprintf(stderr, "CUDA error at %s:%d code=%d(%s) \"%s\" \n", file, line, static_cast<int>(result),
                 cudaGetErrorName(result), call);
    std::exit(EXIT_FAILURE);
  }
}

}  // namespace vorx

/// Checks a runtime call; the printed call text is the expression as written.
#define VORX_CHECK_CUDA(call) ::vorx::check((call), #call, __FILE__, __LINE__)
