#pragma once
// Host access to the brute-force counters; the copies land in the
// vorx::wrapper_cuda host globals.

namespace vorx::cuda {

void resetColCountGPU();
void resetSelfColCountGPU();
void getColCountGPU();
void getSelfColCountsGPU();
void printSelfColCountGPU();

}  // namespace vorx::cuda
