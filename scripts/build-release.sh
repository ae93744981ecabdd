#!/usr/bin/env bash
# Installs what is missing, builds quorvel's programs in build/release (the
# CUDA backend where an NVIDIA GPU is present, the CPU backend elsewhere) and
# generates the demo's meshes and animations under assets/ (kept once made).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF
cmake --build build/release -j"$(nproc)"
scripts/make_assets.sh
