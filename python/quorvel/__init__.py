"""Intersecting tetrahedra of deforming tetrahedral meshes, frame after frame.

Two meshes, a partner per tetrahedron:

    positions, tets = quorvel.load_tetgen("armadillo")
    detector = quorvel.Detector(tets, tets, len(positions), len(positions))
    result = detector.detect(positions, positions + [0.1, 0, 0])
    print(result.colliding_a.sum(), result.timings)

Many bodies, every colliding pair with its contact:

    scene = quorvel.Scene()
    a = scene.add_body(tets, len(positions))
    b = scene.add_body(tets, len(positions))
    scene.set_positions(a, positions)
    scene.set_positions(b, positions + [0.1, 0, 0])
    c = scene.detect(contacts=True)
    print(c.pairs, c.normals, c.depths)

See ``help(quorvel.Detector)`` for the methods and tests, and the module
``quorvel._quorvel`` for what raises what.
"""

from ._quorvel import Contacts, Detector, Result, Scene, load_tetgen

__all__ = ["Contacts", "Detector", "Result", "Scene", "load_tetgen"]
