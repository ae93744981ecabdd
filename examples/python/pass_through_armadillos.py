"""Plays the demo's "Pass Through Armadillos" animation through a quorvel
detector: plots the colliding tetrahedra per frame (matplotlib) and writes
the frame with the most contact as a .vtu file (meshio) whose per-tetrahedron
field "colliding" ParaView shows.

    scripts/make_assets.sh        # the animation, once
    PYTHONPATH=build/cpu/python python3 examples/python/pass_through_armadillos.py --out /tmp/armadillos
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import meshio
import numpy as np

import quorvel

ANIMATION = pathlib.Path(__file__).resolve().parents[2] / "assets" / "animations" / "pass_through_armadillos"
B_OFFSET = np.array([0.0, -0.1, 0.0], dtype=np.float32)  # where the demo places mesh B


def read_records(path, columns, dtype):
    """The records of a TetGen file: the header's count of lines, `columns` values each after the record number."""
    with open(path) as file:
        count = int(file.readline().split()[0])
    return np.loadtxt(path, skiprows=1, max_rows=count, usecols=range(1, 1 + columns), dtype=dtype, ndmin=2)


def frame_positions(folder, mesh, frame):
    return np.ascontiguousarray(read_records(folder / f"{mesh}{frame:05d}.node", 3, np.float32))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--animation", type=pathlib.Path, default=ANIMATION)
    parser.add_argument("--method", default="grid", help="grid, grid-pairs, brute-force, brute-force-pairs or cpu")
    parser.add_argument("--frames", type=int, default=160)
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("."))
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    tets_a = read_records(args.animation / "A.ele", 4, np.int32)
    tets_b = read_records(args.animation / "B.ele", 4, np.int32)
    first_a = frame_positions(args.animation, "A", 1)
    first_b = frame_positions(args.animation, "B", 1)
    detector = quorvel.Detector(tets_a, tets_b, len(first_a), len(first_b), method=args.method)

    counts_a, counts_b, milliseconds = [], [], []
    most = (-1, None, None, None)  # (colliding tetrahedra, positions of A, of B, result)
    for frame in range(1, args.frames + 1):
        pos_a = frame_positions(args.animation, "A", frame)
        pos_b = frame_positions(args.animation, "B", frame) + B_OFFSET
        result = detector.detect(pos_a, pos_b)
        counts_a.append(int(result.colliding_a.sum()))
        counts_b.append(int(result.colliding_b.sum()))
        milliseconds.append(sum(result.timings.values()))
        if counts_a[-1] + counts_b[-1] > most[0]:
            most = (counts_a[-1] + counts_b[-1], pos_a, pos_b, result, frame)

    figure, axes = plt.subplots(figsize=(8, 4))
    frames = np.arange(1, args.frames + 1)
    axes.plot(frames, counts_a, label=f"mesh A ({len(tets_a):,} tetrahedra)")
    axes.plot(frames, counts_b, label=f"mesh B ({len(tets_b):,} tetrahedra)")
    axes.set_xlabel("frame")
    axes.set_ylabel("colliding tetrahedra")
    axes.set_title(f"Pass Through Armadillos, method '{args.method}'")
    axes.legend()
    figure.tight_layout()
    plot = args.out / "colliding_per_frame.png"
    figure.savefig(plot, dpi=120)

    _, pos_a, pos_b, result, frame = most
    points = np.concatenate([pos_a, pos_b])
    cells = np.concatenate([tets_a, tets_b + len(pos_a)])
    colliding = np.concatenate([result.colliding_a, result.colliding_b]).astype(np.uint8)
    mesh_id = np.concatenate([np.zeros(len(tets_a), np.uint8), np.ones(len(tets_b), np.uint8)])
    vtu = args.out / f"frame_{frame:05d}.vtu"
    meshio.write(vtu, meshio.Mesh(points, [("tetra", cells)], cell_data={"colliding": [colliding], "mesh": [mesh_id]}))

    touching = [ms for ms, a, b in zip(milliseconds, counts_a, counts_b) if a + b > 0]
    if touching:
        print(f"{len(touching)} of {args.frames} frames in contact, median {np.median(touching):.2f} ms per frame "
              "in the library")
    print(f"most contact at frame {frame}: {counts_a[frame - 1]} + {counts_b[frame - 1]} colliding tetrahedra")
    print(f"wrote {plot} and {vtu}")


if __name__ == "__main__":
    main()
