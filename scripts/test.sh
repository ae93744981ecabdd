#!/usr/bin/env bash
# Builds quorvel on the CPU backend and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"
# CI sets QUORVEL_WERROR=ON: a warning in the library's code fails the build.
cmake -S . -B build/cpu -DQUORVEL_BACKEND=cpu -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WARNINGS_AS_ERRORS="${QUORVEL_WERROR:-OFF}"
cmake --build build/cpu -j"$jobs"
ctest --test-dir build/cpu --output-on-failure -j"$jobs"
