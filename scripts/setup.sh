#!/usr/bin/env bash
# Installs, on Debian 12, the packages quorvel's build, tests and programs
# need. Idempotent: when everything is there it checks and says nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev libccd-dev
  # tests: exact predicates, and real meshes tetrahedralised from CGAL's sample data
  libcgal-dev libcgal-demo tetgen
)

# quorvel-bench: its peers (CGAL's box intersection comes with libcgal-dev,
# and runs in parallel with TBB) and its plots, drawn by Debian's python3
# with matplotlib.
packages+=(libembree-dev libtbb-dev python3-matplotlib)

# The demo: a GLFW window with OpenGL through GLEW and Dear ImGui; its test
# runs it under Xvfb with Mesa and drives it with xdotool.
packages+=(libglfw3-dev libglew-dev libimgui-dev libstb-dev libgl1-mesa-dri xvfb xauth xdotool x11-utils imagemagick)

# The CPU backend runs Thrust on OpenMP: the CUDA toolkit's copy where it
# builds beside the CPU device, Debian's otherwise (the build decides).
packages+=(libthrust-dev)

# The Python module: pybind11 and Python's headers for the build, numpy and
# pytest for its tests, meshio for its example, venv for pip installs.
packages+=(pybind11-dev python3-dev python3-numpy python3-pytest python3-meshio python3-venv)

# Sanitizer builds: clang for libFuzzer and for ThreadSanitizer, with LLVM's
# OpenMP runtime, whose Archer tool tells ThreadSanitizer about OpenMP's
# barriers and locks.
packages+=(clang libclang-rt-14-dev libomp-14-dev)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
