#!/usr/bin/env bash
# The README's performance figures: both grid modes beside CGAL's and
# Embree's broad phases (each followed by our SAT) on two overlapping,
# bending armadillos at about 20k, 80k, 315k and 959k tetrahedra per mesh,
# 24 frames each. Results, benchmark files and plots go to
# quorvel-bench-results/scaling/; takes about five minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-release.sh

meshes=()
for mesh in Armadillo_20k Armadillo_ftet_2 Armadillo_ftet_3 Armadillo_ftet_4; do
  meshes+=(--mesh "assets/model/$mesh")
done
build/release/tools/quorvel_bench/quorvel-bench "${meshes[@]}" \
  --methods vorx-thrust,vorx-no-pairs,cgal-box-intersection,embree-collide \
  --out quorvel-bench-results/scaling "$@"
