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

namespace vorx {

/// Sets the grid path's collision counter (collisionCountVORX) to 0; a failed
/// reset ends the process with the CUDA error line.
void resetColCountVOrx();
/// Sets the grid path's pair counter (col_counter) to 0.
void resetColTetCount();
/// Prints collisionCountVORX as "SelfCols A: %i" (first) or "SelfCols B: %i".
void printSelfColCount(bool first);

namespace cuda {
unsigned int readColCounter();
unsigned int readCollisionCountVORX();
}  // namespace cuda

}  // namespace vorx
