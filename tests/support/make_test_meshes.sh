#!/usr/bin/env bash
# Tetrahedralises a packaged surface (CGAL's sample elephant) with TetGen at
# two resolutions, for the tests that want a real mesh: writes
# elephant_coarse.{node,ele} and elephant_fine.{node,ele} into $1.
set -euo pipefail
out="$1"
data=/usr/share/doc/libcgal-dev/data.tar.gz
mkdir -p "$out"
cd "$out"
[ -f elephant_fine.ele ] && exit 0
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
