#!/usr/bin/env bash
# Compiles and links everything on the CUDA backend (library, tests,
# benchmarks, programs). Needs nvcc; running the result needs an NVIDIA GPU.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export PATH="${CUDA_PATH:-/usr/local/cuda}/bin:$PATH"
cmake -S . -B build/cuda -DQUORVEL_BACKEND=cuda -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build/cuda -j"$(nproc)"
