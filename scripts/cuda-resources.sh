#!/usr/bin/env bash
# The table of what a GPU would do with quorvel's kernels
# (docs/cuda-resources.md): registers, stack frames, spills, shared memory
# and theoretical occupancy per kernel, for every architecture the build
# targets. Needs a CUDA build's compile commands (scripts/build-cuda.sh
# exports them); fails when a hot kernel breaks a rule (spills, a stack
# frame or low occupancy without a reason).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="${CUDA_PATH:-/usr/local/cuda}/bin:$PATH"

commands="${1:-build/cuda/compile_commands.json}"
[ -f "$commands" ] || { echo "no $commands: run scripts/build-cuda.sh first" >&2; exit 1; }
/usr/bin/python3 tools/cuda_resources/cuda_resources.py --compile-commands "$commands" \
  --out docs/cuda-resources.md --check
