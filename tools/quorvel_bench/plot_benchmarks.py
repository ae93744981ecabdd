#!/usr/bin/python3
"""Plots benchmark files in the demo's format (quorvel-bench writes them).

  plot_benchmarks.py [--frames PNG] [--scaling PNG] FILE.csv...

--frames: host time per frame of every method, one panel per scene.
--scaling: median host time per frame against tetrahedra per mesh, log-log,
one line per method (a scene per size).
"""

import argparse
import collections
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_benchmark(path):
    """The header block as a dict, the column names and the data rows."""
    header = {}
    with open(path) as handle:
        lines = handle.read().split("\n")
    position = 0
    while position < len(lines) and lines[position] != "":
        key, _, value = lines[position].partition(", ")
        header[key] = value
        position += 1
    columns = lines[position + 1].split(", ")
    rows = [[float(field) for field in line.split(", ")] for line in lines[position + 2:] if line]
    return header, columns, rows


def method_label(header):
    label = header["algorithm"]
    if header.get("hashing algorithm", "none") != "none":
        label += " (" + header["hashing algorithm"] + ")"
    return label


def load(paths):
    runs = []
    for path in paths:
        header, columns, rows = read_benchmark(path)
        host = columns.index("host time")
        runs.append({
            "scene": header["scene name"],
            "method": method_label(header),
            "tets": int(header["#tetsA"]),
            "frames": [row[0] for row in rows],
            "host": [row[host] for row in rows],
        })
    return runs


def plot_frames(runs, path):
    scenes = list(dict.fromkeys(run["scene"] for run in runs))
    figure, axes = plt.subplots(len(scenes), 1, figsize=(11, 3.4 * len(scenes)), squeeze=False)
    for axis, scene in zip(axes[:, 0], scenes):
        for run in (r for r in runs if r["scene"] == scene):
            axis.plot(run["frames"], run["host"], label=run["method"], linewidth=1.2)
        axis.set_title("%s (%d tetrahedra per mesh)" % (scene, next(r["tets"] for r in runs if r["scene"] == scene)))
        axis.set_xlabel("frame")
        axis.set_ylabel("host time per frame [ms]")
        axis.set_yscale("log")
        axis.grid(True, which="both", alpha=0.3)
        axis.legend(fontsize="small", loc="upper left", bbox_to_anchor=(1.01, 1.0))
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def plot_scaling(runs, path):
    """Draws nothing for a single size, where a line would be a point."""
    if len({run["tets"] for run in runs}) < 2:
        return
    lines = collections.defaultdict(dict)
    for run in runs:
        lines[run["method"]][run["tets"]] = statistics.median(run["host"])
    figure, axis = plt.subplots(figsize=(7, 5))
    for method, points in sorted(lines.items()):
        sizes = sorted(points)
        axis.plot(sizes, [points[size] for size in sizes], marker="o", label=method)
    axis.set_xscale("log")
    axis.set_yscale("log")
    axis.set_xlabel("tetrahedra per mesh")
    axis.set_ylabel("median host time per frame [ms]")
    axis.grid(True, which="both", alpha=0.3)
    axis.legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames")
    parser.add_argument("--scaling")
    parser.add_argument("files", nargs="+")
    arguments = parser.parse_args()
    runs = load(arguments.files)
    if arguments.frames:
        plot_frames(runs, arguments.frames)
    if arguments.scaling:
        plot_scaling(runs, arguments.scaling)
    return 0


if __name__ == "__main__":
    sys.exit(main())
