#!/usr/bin/env bash
# The README's performance tables: both grid modes on both tables (hashed
# buckets and sorted cells) and the scene (every pair) beside CGAL's and
# Embree's broad phases (each followed by the grid's own SAT, or with the SAT
# inside its search and known pairs skipped: the "-skip" peers) on two
# overlapping, bending armadillos at about 20k, 80k, 315k and 959k
# tetrahedra per mesh, 24 frames each, three times: with all cores for
# everyone, with one core for everyone, and (80k only) with all cores beside
# one busy process. Results, benchmark files and plots go to
# quorvel-bench-results/scaling-all-cores/, .../scaling-one-core/ and
# .../busy-all-cores/; extra arguments go to every run of quorvel-bench.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-release.sh

meshes=()
for mesh in Armadillo_20k Armadillo_ftet_2 Armadillo_ftet_3 Armadillo_ftet_4; do
  meshes+=(--mesh "assets/model/$mesh")
done
peers=cgal-box-intersection,embree-collide,embree-collide-refit
methods="vorx-thrust,vorx-no-pairs,scene-pairs,$peers,${peers//,/-skip,}-skip"
bench=(build/release/tools/quorvel_bench/quorvel-bench --methods "$methods" --layout hashed,sorted)

# Our device's workers and the peers' threads default to all cores.
"${bench[@]}" "${meshes[@]}" --out quorvel-bench-results/scaling-all-cores "$@"
"${bench[@]}" "${meshes[@]}" --threads 1 --peer-threads 1 --out quorvel-bench-results/scaling-one-core "$@"
"${bench[@]}" --mesh assets/model/Armadillo_ftet_2 --busy 1 --out quorvel-bench-results/busy-all-cores "$@"
