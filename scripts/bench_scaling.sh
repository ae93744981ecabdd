#!/usr/bin/env bash
# The README's performance tables: both grid modes and the scene (every pair) beside CGAL's and
# Embree's broad phases (each followed by the grid's own SAT) on two
# overlapping, bending armadillos at about 20k, 80k, 315k and 959k
# tetrahedra per mesh, 24 frames each, twice: with all cores for everyone,
# and with one core for everyone. Results, benchmark files and plots go to
# quorvel-bench-results/scaling-all-cores/ and .../scaling-one-core/; extra
# arguments go to both runs of quorvel-bench.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-release.sh

meshes=()
for mesh in Armadillo_20k Armadillo_ftet_2 Armadillo_ftet_3 Armadillo_ftet_4; do
  meshes+=(--mesh "assets/model/$mesh")
done
methods=vorx-thrust,vorx-no-pairs,scene-pairs,cgal-box-intersection,embree-collide,embree-collide-refit
bench=build/release/tools/quorvel_bench/quorvel-bench

# Our device's workers and the peers' threads default to all cores.
"$bench" "${meshes[@]}" --methods "$methods" --out quorvel-bench-results/scaling-all-cores "$@"
"$bench" "${meshes[@]}" --methods "$methods" --threads 1 --peer-threads 1 \
  --out quorvel-bench-results/scaling-one-core "$@"
