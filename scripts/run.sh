#!/usr/bin/env bash
# The main job: installs what is missing, builds quorvel for this machine
# (the CUDA backend where an NVIDIA GPU is present, the CPU backend
# elsewhere), generates the demo's meshes and animations under assets/, and
# then
#   - with a display: starts the demo;
#   - without one: plays the "Pass Through Armadillos" animation through
#     every detection method and the peers with quorvel-bench (the colliding
#     tetrahedra each finds, their timings, benchmark files and plots under
#     quorvel-bench-results/), and says how to start the demo under Xvfb.
# QUORVEL_HEADLESS=1 takes the second way on a machine with a display too.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-release.sh

demo=build/release/demo/demo
if [ -n "${DISPLAY:-}" ] && [ -z "${QUORVEL_HEADLESS:-}" ] && [ -x "$demo" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$demo"
fi

build/release/tools/quorvel_bench/quorvel-bench --scene "Pass Through Armadillos" --out quorvel-bench-results "$@"
echo
echo "No display here. The demo runs in a virtual one (Xvfb with Mesa, installed):"
echo "  xvfb-run -a -s '-screen 0 1920x1080x24' $demo"
echo "and, to watch it, in a VNC session or on a machine with a display: $demo"
