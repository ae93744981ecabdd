#!/usr/bin/env bash
# Installs the Python module with pip into a fresh virtual environment (from
# PyPI: scikit-build-core, pybind11, numpy, pytest) and runs its tests
# against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."

venv=build/pip-venv
rm -rf "$venv"
/usr/bin/python3 -m venv "$venv"
"$venv/bin/pip" install -q . pytest
# The tests' C++ side comes from the CPU build of scripts/test.sh.
QUORVEL_PYTHON_REFERENCE="$PWD/build/cpu/tests/quorvel_python_reference" \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider tests/python -k "not example"
echo "pip install . works in a fresh virtual environment"
