"""Intersecting tetrahedra of two tetrahedral meshes, frame after frame.

    positions, tets = quorvel.load_tetgen("armadillo")
    detector = quorvel.Detector(tets, tets, len(positions), len(positions))
    result = detector.detect(positions, positions + [0.1, 0, 0])
    print(result.colliding_a.sum(), result.timings)

See ``help(quorvel.Detector)`` for the methods and tests, and the module
``quorvel._quorvel`` for what raises what.
"""

from ._quorvel import Detector, Result, load_tetgen

__all__ = ["Detector", "Result", "load_tetgen"]
