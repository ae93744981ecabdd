#!/usr/bin/env bash
# Builds quorvel for this machine (the CUDA backend where an NVIDIA GPU is
# present, the CPU backend elsewhere) and places two meshes on the device.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF
cmake --build build/release -j"$(nproc)"
build/release/examples/place_meshes
