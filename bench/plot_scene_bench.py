"""Plots scene_bench's time per frame against the body count, for the scene
and its peers, from Google Benchmark's JSON output:

    build/cpu/bench/scene_bench --benchmark_out=scene.json --benchmark_out_format=json
    /usr/bin/python3 bench/plot_scene_bench.py scene.json docs/images/scene_bodies.png
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt

FRAMES_PER_ITERATION = 4  # scene_bench's kFrames
LABELS = {
    "sceneFrames": "vorx::Scene",
    "cgalFrames": "CGAL box_self_intersection_d + SAT",
    "cgalParallelFrames": "CGAL box_self_intersection_d (TBB) + SAT",
    "embreeFrames": "Embree rtcCollide + SAT",
}


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source) as file:
        runs = json.load(file)["benchmarks"]
    series = {}
    for run in runs:
        if run.get("error_occurred"):
            continue
        name = run["name"].split("/")[0]
        if name == "sceneFrames" and "/detail:0" not in run["name"]:
            continue  # contacts and volumes are another question
        scale = {"ms": 1.0, "s": 1000.0, "us": 0.001}[run["time_unit"]]
        series.setdefault(name, []).append((run["bodies"], run["real_time"] * scale / FRAMES_PER_ITERATION))
    figure, axes = plt.subplots(figsize=(6.4, 4.2))
    for name, points in series.items():
        points.sort()
        axes.plot([p[0] for p in points], [p[1] for p in points], marker="o", label=LABELS.get(name, name))
    axes.set_xscale("log", base=2)
    axes.set_yscale("log")
    axes.set_xlabel("bodies (3,072 tetrahedra each, in clusters of eight)")
    axes.set_ylabel("ms per frame (every colliding pair)")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(target, dpi=110)


if __name__ == "__main__":
    main()
