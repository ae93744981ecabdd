#!/usr/bin/env bash
# Compiles and links everything on the CUDA backend (library, tests,
# benchmarks, programs). Needs nvcc; running the result needs an NVIDIA GPU.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export PATH="${CUDA_PATH:-/usr/local/cuda}/bin:$PATH"
cmake -S . -B build/cuda -DQUORVEL_BACKEND=cuda -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DQUORVEL_WARNINGS_AS_ERRORS="${QUORVEL_WERROR:-OFF}" -DPython_EXECUTABLE=/usr/bin/python3 -DQUORVEL_BUILD_PYTHON=ON "$@"
cmake --build build/cuda -j"$(nproc)"

# What a GPU would do with the kernels, regenerated from this build; fails
# when a hot kernel breaks a rule (spills, a stack frame or low occupancy
# without a reason).
scripts/cuda-resources.sh build/cuda/compile_commands.json

# Without an NVIDIA GPU nothing built here can run, but device choice must
# still end with its message rather than a raw runtime error.
if ! nvidia-smi -L >/dev/null 2>&1; then
  status=0
  message="$(build/cuda/examples/place_meshes 2>&1)" || status=$?
  expected="gpuGetMaxGflopsDeviceId() CUDA error: no devices supporting CUDA."
  if [ "$message" != "$expected" ] || [ "$status" -ne 1 ]; then
    echo "device choice without a device printed (exit $status): $message" >&2
    exit 1
  fi
  echo "no GPU here: device choice ends with \"$expected\""
  # The Python module reports the lack of a device as an error instead.
  PYTHONPATH=build/cuda/python /usr/bin/python3 - <<'PY'
import numpy as np
import quorvel
tets = np.array([[0, 1, 2, 3]], np.int32)
try:
    quorvel.Detector(tets, tets, 4, 4)
except RuntimeError as error:
    print(f"no GPU here: the Python module raises RuntimeError: {error}")
else:
    raise SystemExit("the Python module made a detector without a device")
PY
fi
