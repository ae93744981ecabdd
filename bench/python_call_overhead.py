"""The Python module's detect() against the C++ facade's call on the same
meshes and positions: a TetGen mesh and a copy moved by a twentieth of its
size along x, the grid in mode 5 with the SAT. Each side runs in its own
process, in turns, three times; the ratio is of the medians, measured in one
run.

    PYTHONPATH=build/cpu/python /usr/bin/python3 bench/python_call_overhead.py \\
        --cpp build/cpu/bench/facade_call_bench assets/model/armadillo_4k assets/model/Armadillo_ftet_2
"""

import argparse
import json
import statistics
import subprocess
import sys
import time

PYTHON_SIDE = r"""
import sys, time, json
import numpy as np
import quorvel
positions, tets = quorvel.load_tetgen(sys.argv[1])
moved = positions.copy()
moved[:, 0] += np.float32(0.05 * (positions.max(axis=0) - positions.min(axis=0)).max())
detector = quorvel.Detector(tets, tets, len(positions), len(positions), method="grid", test="sat", block_size=128)
detector.detect(positions, moved)
times = []
deadline = time.perf_counter() + 2.0
while time.perf_counter() < deadline or len(times) < 10:
    start = time.perf_counter()
    detector.detect(positions, moved)
    times.append(time.perf_counter() - start)
print(json.dumps({"ms": 1e3 * sum(times) / len(times)}))
"""


def python_call(mesh):
    run = subprocess.run([sys.executable, "-c", PYTHON_SIDE, mesh], check=True, capture_output=True, text=True)
    return json.loads(run.stdout.strip().splitlines()[-1])["ms"]


def cpp_call(binary, mesh):
    run = subprocess.run([binary, "--mesh", mesh, "--benchmark_format=json"], check=True, capture_output=True,
                         text=True)
    start = run.stdout.index("{")
    return json.loads(run.stdout[start:])["benchmarks"][0]["real_time"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpp", required=True, help="the facade_call_bench program")
    parser.add_argument("meshes", nargs="+", help="TetGen bases")
    args = parser.parse_args()
    for mesh in args.meshes:
        cpp, python = [], []
        for _ in range(3):
            cpp.append(cpp_call(args.cpp, mesh))
            python.append(python_call(mesh))
        ratio = statistics.median(python) / statistics.median(cpp)
        print(f"{mesh}: C++ {statistics.median(cpp):.3f} ms, Python {statistics.median(python):.3f} ms per call, "
              f"Python / C++ = {ratio:.3f}")


if __name__ == "__main__":
    main()
