#!/usr/bin/env bash
# Real meshes for the tests, tetrahedralised by TetGen from CGAL's sample
# surfaces: elephant_coarse and elephant_fine from the elephant, and
# armadillo (about 11,000 tetrahedra) from the armadillo simplified to 1,000
# faces by the asset tool. Usage: make_test_meshes.sh <out dir> <source dir>.
set -euo pipefail
out="$1"
source_dir="$2"
data=/usr/share/doc/libcgal-dev/data.tar.gz
mkdir -p "$out"
cd "$out"
[ -f elephant_fine.ele ] && [ -f armadillo.ele ] && exit 0

if [ ! -f elephant_fine.ele ]; then
  tar xzf "$data" data/meshes/elephant.off
  mv data/meshes/elephant.off elephant.off
  rm -rf data
  tetgen -pzQ elephant.off >/dev/null
  mv elephant.1.node elephant_coarse.node
  mv elephant.1.ele elephant_coarse.ele
  tetgen -pqzQ -a0.00002 elephant.off >/dev/null
  mv elephant.1.node elephant_fine.node
  mv elephant.1.ele elephant_fine.ele
  rm -f elephant.1.* elephant.off
fi

if [ ! -f armadillo.ele ]; then
  tool="$out/surface-tool/surface_tool"
  if [ ! -x "$tool" ]; then
    cmake -S "$source_dir/tools/make_assets" -B "$out/surface-tool" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$out/surface-tool" -j"$(nproc)" >/dev/null
  fi
  tar xzf "$data" -O data/meshes/armadillo.off > armadillo_full.off
  "$tool" prepare armadillo_full.off armadillo.off 2 1000
  tetgen -pqzQ armadillo.off >/dev/null
  mv armadillo.1.node armadillo.node
  mv armadillo.1.ele armadillo.ele
  rm -f armadillo.1.* armadillo.off armadillo_full.off
fi
