#!/usr/bin/env bash
# Builds quorvel on the CPU backend and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"
# CI sets QUORVEL_WERROR=ON: a warning in the library's code fails the build.
# The Python module is built for Debian's python3, whose numpy and pytest
# setup.sh installs, and tested with it.
cmake -S . -B build/cpu -DQUORVEL_BACKEND=cpu -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WARNINGS_AS_ERRORS="${QUORVEL_WERROR:-OFF}" \
  -DPython_EXECUTABLE=/usr/bin/python3 -DQUORVEL_BUILD_PYTHON=ON
cmake --build build/cpu -j"$jobs"
ctest --test-dir build/cpu --output-on-failure -j"$jobs"

# The Python module as a user installs it.
scripts/check-pip-install.sh
