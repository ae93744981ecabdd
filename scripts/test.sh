#!/usr/bin/env bash
# Builds quorvel on the CPU backend and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"
cmake -S . -B build/cpu -DQUORVEL_BACKEND=cpu -DCMAKE_BUILD_TYPE=Release
cmake --build build/cpu -j"$jobs"
ctest --test-dir build/cpu --output-on-failure -j"$jobs"
