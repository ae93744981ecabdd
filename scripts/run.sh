#!/usr/bin/env bash
# The main job: installs what is missing, builds quorvel for this machine
# (the CUDA backend where an NVIDIA GPU is present, the CPU backend
# elsewhere), generates the demo's meshes and animations under assets/, and
# plays the "Pass Through Armadillos" animation through every detection
# method and the peers with quorvel-bench: the colliding tetrahedra each
# finds, their timings, benchmark files and plots under quorvel-bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF
cmake --build build/release -j"$(nproc)"
scripts/make_assets.sh

build/release/tools/quorvel_bench/quorvel-bench --scene "Pass Through Armadillos" --out quorvel-bench-results "$@"

demo=build/release/demo/demo
if [ -x "$demo" ]; then
  echo
  echo "The demo, without a display: xvfb-run -s '-screen 0 1280x800x24' $demo"
else
  echo
  echo "(The interactive demo program is not part of this build yet.)"
fi
