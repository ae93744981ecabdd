"""A small scene of soft bodies through a quorvel.Scene: jelly blocks of
different sizes and resolutions that sag and sway into each other. For each
frame it lists every colliding pair of tetrahedra with its contact normal and
depth, and it writes the frame with the most contact for ParaView (meshio):

  soft_bodies_contacts.vtu   one point per colliding pair (the intersection's
                             centroid) with "normal", "depth", "volume",
                             "body_a" and "body_b"
  soft_bodies_meshes.vtu     the bodies' tetrahedra with "body" and "colliding"

    PYTHONPATH=build/cpu/python python3 examples/python/soft_bodies.py --out /tmp/soft_bodies
"""

import argparse
import pathlib

import meshio
import numpy as np

import quorvel

KUHN = [(0, 1, 3, 7), (0, 1, 5, 7), (0, 2, 3, 7), (0, 2, 6, 7), (0, 4, 5, 7), (0, 4, 6, 7)]


def block(n, size, origin):
    """An n^3 block of cubes, six tetrahedra each: rest positions and tetrahedra."""
    g = np.linspace(0.0, size, n + 1)
    points = np.stack(np.meshgrid(g, g, g, indexing="ij"), axis=-1).reshape(-1, 3) + origin
    index = lambda i, j, k: (i * (n + 1) + j) * (n + 1) + k
    tets = []
    for i in range(n):
        for j in range(n):
            for k in range(n):
                corner = [index(i + (b >> 2 & 1), j + (b >> 1 & 1), k + (b & 1)) for b in range(8)]
                tets.extend([[corner[v] for v in t] for t in KUHN])
    return points.astype(np.float32), np.array(tets, dtype=np.int32)


def deformed(rest, frame, phase, size):
    """The block sagging under its own weight and swaying, like jelly."""
    low = rest.min(axis=0)
    height = (rest[:, 2] - low[2]) / size
    sway = 0.25 * size * np.sin(0.15 * frame + phase) * height**2
    out = rest.copy()
    out[:, 0] += sway
    out[:, 1] += 0.5 * sway
    out[:, 2] -= 0.15 * size * (1.0 - np.cos(0.1 * frame)) * height
    return np.ascontiguousarray(out, dtype=np.float32)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("soft_bodies"))
    parser.add_argument("--bodies", type=int, default=8)
    parser.add_argument("--frames", type=int, default=24)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    rng = np.random.default_rng(7)
    scene = quorvel.Scene()
    bodies = {}
    for b in range(args.bodies):
        size = rng.uniform(0.6, 1.6)
        rest, tets = block(int(rng.integers(3, 8)), size, np.array([0.8 * b, rng.uniform(-0.3, 0.3), 0.0]))
        bodies[scene.add_body(tets, len(rest))] = (rest, tets, size, rng.uniform(0, 2 * np.pi))

    best = None
    for frame in range(args.frames):
        positions = {}
        for body, (rest, tets, size, phase) in bodies.items():
            positions[body] = deformed(rest, frame, phase, size)
            scene.set_positions(body, positions[body])
        contacts = scene.detect(contacts=True, volumes=True)
        touching = len(np.unique(contacts.pairs[:, [0, 2]], axis=0)) if len(contacts) else 0
        print(f"frame {frame:3d}: {len(contacts):6d} colliding pairs between {touching} pairs of bodies, "
              f"deepest {contacts.depths.max() if len(contacts) else 0.0:.4f}, {contacts.milliseconds:.2f} ms")
        if best is None or len(contacts) > len(best[1]):
            best = (frame, contacts, positions)

    frame, contacts, positions = best
    meshio.write(
        args.out / "soft_bodies_contacts.vtu",
        meshio.Mesh(contacts.centroids, [("vertex", np.arange(len(contacts)).reshape(-1, 1))],
                    point_data={"normal": contacts.normals, "depth": contacts.depths, "volume": contacts.volumes,
                                "body_a": contacts.pairs[:, 0], "body_b": contacts.pairs[:, 2]}))
    points, cells, body_of, colliding = [], [], [], []
    offset = 0
    for body, (rest, tets, _, _) in bodies.items():
        hit = np.zeros(len(tets), dtype=np.int32)
        hit[contacts.pairs[contacts.pairs[:, 0] == body, 1]] = 1
        hit[contacts.pairs[contacts.pairs[:, 2] == body, 3]] = 1
        points.append(positions[body])
        cells.append(tets + offset)
        body_of.append(np.full(len(tets), body, dtype=np.int32))
        colliding.append(hit)
        offset += len(rest)
    meshio.write(args.out / "soft_bodies_meshes.vtu",
                 meshio.Mesh(np.concatenate(points), [("tetra", np.concatenate(cells))],
                             cell_data={"body": [np.concatenate(body_of)], "colliding": [np.concatenate(colliding)]}))
    print(f"frame {frame} written to {args.out}/soft_bodies_contacts.vtu and soft_bodies_meshes.vtu")


if __name__ == "__main__":
    main()
