#!/usr/bin/env bash
# The main job: installs what is missing, builds quorvel for this machine
# (the CUDA backend where an NVIDIA GPU is present, the CPU backend
# elsewhere), generates the demo's meshes and animations under assets/, and
# places two meshes on the device.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF
cmake --build build/release -j"$(nproc)"
scripts/make_assets.sh
build/release/examples/place_meshes
