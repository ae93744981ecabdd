#!/usr/bin/env bash
# Generates the demo's meshes and animations under assets/ from packaged
# data: surfaces from CGAL's sample data (Debian's libcgal-demo),
# tetrahedralised by TetGen. Deterministic; files that already exist are kept,
# so a second run does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
work="$root/build/assets-work"
model="$root/assets/model"
animations="$root/assets/animations"
data=/usr/share/doc/libcgal-dev/data.tar.gz
mkdir -p "$work" "$model" "$animations/pass_through_armadillos" "$animations/giraffes"

tool="$root/build/assets-tool/surface_tool"
if [ ! -x "$tool" ]; then
  echo "Building the surface tool"
  cmake -S tools/make_assets -B build/assets-tool -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/assets-tool -j"$(nproc)" >/dev/null
fi

# surface <name> <packaged model> [<faces>]: scaled to a largest side of 2,
# standing on y = 0, simplified to about <faces> triangles if given.
surface() {
  local name="$1" source="$2" faces="${3:-}"
  [ -f "$work/$name.off" ] && return 0
  [ -f "$work/$source.off" ] || tar xzf "$data" -O "data/meshes/$source.off" > "$work/$source.off"
  "$tool" prepare "$work/$source.off" "$work/$name.off" 2 $faces
}

# tetrahedra <output> <surface> <tetgen switches>: <output>.node/.ele,
# numbered from 0.
tetrahedra() {
  local output="$1" name="$2" switches="$3"
  [ -f "$output.ele" ] && [ -f "$output.node" ] && return 0
  rm -f "$work/$name".1.*
  # Run in the work folder: TetGen notes its command line in the files it
  # writes, and a relative path keeps them the same wherever the clone is.
  (cd "$work" && tetgen "-${switches}zQ" "$name.off" > /dev/null)
  mv "$work/$name.1.node" "$output.node"
  mv "$work/$name.1.ele" "$output.ele"
  rm -f "$work/$name".1.*
  echo "$(basename "$output"): $(head -c 200 "$output.node" | head -1 | awk '{print $1}') vertices, $(head -1 "$output.ele" | awk '{print $1}') tetrahedra"
}

surface armadillo_300 armadillo 300
surface armadillo_600 armadillo 600
surface armadillo_1k armadillo 1000
surface armadillo_3k armadillo 3000
surface armadillo_10k armadillo 10000
surface armadillo_full armadillo
surface diplodocus_3k diplodocus 3000

tetrahedra "$model/armadillo_4k" armadillo_600 pq3
# TetGen's default quality bound, finer surfaces, then volume bounds.
tetrahedra "$model/Armadillo_tgen_1" armadillo_1k pq
tetrahedra "$model/Armadillo_tgen_2" armadillo_3k pq
tetrahedra "$model/Armadillo_tgen_3" armadillo_10k pq
tetrahedra "$model/Armadillo_tgen_4" armadillo_full pq
tetrahedra "$model/Armadillo_tgen_5" armadillo_full pqa0.000003
tetrahedra "$model/Armadillo_tgen_6" armadillo_full pqa0.0000008
# About 20,000 tetrahedra, the size at which the grid benchmark meets the brute force.
tetrahedra "$model/Armadillo_20k" armadillo_1k pqa0.0003
# A tighter quality bound (radius-edge 1.2, dihedral angles of 15 degrees and more).
tetrahedra "$model/Armadillo_ftet_1" armadillo_300 pq1.2/15
tetrahedra "$model/Armadillo_ftet_2" armadillo_1k pq1.2/15
tetrahedra "$model/Armadillo_ftet_3" armadillo_3k pq1.2/15
tetrahedra "$model/Armadillo_ftet_4" armadillo_10k pq1.2/15
tetrahedra "$model/giraffe.1" diplodocus_3k pq

if [ ! -f "$animations/pass_through_armadillos/B00160.node" ]; then
  "$tool" pass-through "$model/armadillo_4k" "$animations/pass_through_armadillos" 160
  echo "pass_through_armadillos: 160 frames"
fi
if [ ! -f "$animations/giraffes/B00170.node" ]; then
  tetrahedra "$work/giraffe_animated" diplodocus_3k p
  "$tool" necks "$work/giraffe_animated" "$animations/giraffes" 170
  echo "giraffes: 170 frames"
fi
