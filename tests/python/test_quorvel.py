"""The Python module against the C++ library on the same generated meshes,
every method with every test, and bad arguments as a table of ValueErrors."""

import os
import pathlib
import subprocess
import sys
import threading

import numpy as np
import pytest

import quorvel

METHODS = ["grid", "grid-pairs", "brute-force", "brute-force-pairs", "cpu"]
TESTS = ["sat", "sat-mtv", "gjk", "sat-faces"]
COUNTS_PAIRS = {"grid-pairs", "brute-force", "brute-force-pairs"}


def lattice(n, seed, shift, turn):
    """An n^3 lattice of unit cubes, six tetrahedra each, jittered, turned
    about z and shifted: a mesh whose tetrahedra meet the other's at every
    angle."""
    rng = np.random.default_rng(seed)
    g = np.arange(n + 1, dtype=np.float64)
    points = np.stack(np.meshgrid(g, g, g, indexing="ij"), axis=-1).reshape(-1, 3)
    points += rng.uniform(-0.2, 0.2, points.shape)
    c, s = np.cos(turn), np.sin(turn)
    points = points @ np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]]).T + shift
    index = lambda i, j, k: (i * (n + 1) + j) * (n + 1) + k
    kuhn = [(0, 1, 3, 7), (0, 1, 5, 7), (0, 2, 3, 7), (0, 2, 6, 7), (0, 4, 5, 7), (0, 4, 6, 7)]
    tets = []
    for i in range(n):
        for j in range(n):
            for k in range(n):
                corner = [index(i + (b >> 2 & 1), j + (b >> 1 & 1), k + (b & 1)) for b in range(8)]
                tets.extend([[corner[v] for v in t] for t in kuhn])
    return points.astype(np.float32), np.array(tets, dtype=np.int32)


@pytest.fixture(scope="module")
def meshes(tmp_path_factory):
    """Two overlapping lattices, also written as TetGen files for the C++ side."""
    folder = tmp_path_factory.mktemp("meshes")
    pair = {"a": lattice(5, 1, np.zeros(3), 0.0), "b": lattice(5, 2, np.array([2.3, 1.7, 0.9]), 0.4)}
    for name, (points, tets) in pair.items():
        with open(folder / f"{name}.node", "w") as node:
            node.write(f"{len(points)} 3 0 0\n")
            node.writelines(f"{v} {p[0]:.9g} {p[1]:.9g} {p[2]:.9g}\n" for v, p in enumerate(points))
        with open(folder / f"{name}.ele", "w") as ele:
            ele.write(f"{len(tets)} 4 0\n")
            ele.writelines(f"{t} {a} {b} {c} {d}\n" for t, (a, b, c, d) in enumerate(tets))
    return folder, pair


def cpp_answer(folder, method, test, hash_, self_collision):
    run = subprocess.run(
        [os.environ["QUORVEL_PYTHON_REFERENCE"], str(folder / "a"), str(folder / "b"), method, test, str(hash_),
         "1" if self_collision else "0"],
        check=True, capture_output=True, text=True)
    lines = dict(line.split(":", 1) for line in run.stdout.splitlines())
    colliding = lambda key: sorted(int(t) for t in lines[key].split())
    return colliding("A"), colliding("B"), int(lines["pairs"])


def settings():
    for method in METHODS:
        for test in TESTS:
            if method == "cpu" and test == "sat-mtv":
                continue  # the CPU reference has no SAT-MTV; it is refused (see the table below)
            for self_collision in ([False] if method == "cpu" else [False, True]):
                yield method, test, self_collision


@pytest.mark.parametrize("method,test,self_collision", list(settings()))
def test_every_method_answers_as_the_library_does(meshes, method, test, self_collision):
    folder, pair = meshes
    (pos_a, tets_a), (pos_b, tets_b) = pair["a"], pair["b"]
    detector = quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b), method=method, test=test,
                                self_collision=self_collision)
    result = detector.detect(pos_a, pos_b)
    expected_a, expected_b, expected_pairs = cpp_answer(folder, method, test, 0, self_collision)
    assert expected_a and expected_b, "the meshes must collide"
    assert np.flatnonzero(result.colliding_a).tolist() == expected_a
    assert np.flatnonzero(result.colliding_b).tolist() == expected_b
    assert ((result.partner_a != -1) == result.colliding_a).all()
    assert result.partner_a.dtype == np.int32 and result.colliding_a.dtype == np.bool_
    if method in COUNTS_PAIRS:
        assert result.collision_pairs == expected_pairs
    else:
        assert result.collision_pairs is None
    assert all(ms >= 0 for ms in result.timings.values())
    if method != "cpu":
        assert "narrow_phase" in result.timings


def test_every_method_finds_the_same_tetrahedra_frame_after_frame(meshes):
    _, pair = meshes
    (pos_a, tets_a), (pos_b, tets_b) = pair["a"], pair["b"]
    detectors = {m: quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b), method=m) for m in METHODS}
    for m in ("grid", "grid-pairs"):
        detectors[m + " (sorted)"] = quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b), method=m, table="sorted")
    for frame in range(3):
        moved = pos_b + np.float32(0.3 * frame)
        answers = {m: d.detect(pos_a, moved) for m, d in detectors.items()}
        for m, result in answers.items():
            assert (result.colliding_a == answers["cpu"].colliding_a).all(), (m, frame)
            assert (result.colliding_b == answers["cpu"].colliding_b).all(), (m, frame)


def test_positions_are_read_in_place_or_converted(meshes):
    _, pair = meshes
    (pos_a, tets_a), (pos_b, tets_b) = pair["a"], pair["b"]
    detector = quorvel.Detector(tets_a.astype(np.uint64), tets_b, len(pos_a), len(pos_b))
    as_float32 = detector.detect(pos_a, pos_b)
    as_float64 = detector.detect(pos_a.astype(np.float64), pos_b.astype(np.float64))
    assert (as_float32.colliding_a == as_float64.colliding_a).all()


def test_two_detectors_on_two_threads_answer_as_they_do_alone(meshes):
    _, pair = meshes
    (pos_a, tets_a), (pos_b, tets_b) = pair["a"], pair["b"]
    jobs = [("grid", pos_b), ("grid-pairs", pos_b + np.float32(0.5))]
    alone = [quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b), method=m).detect(pos_a, b) for m, b in jobs]
    detectors = [quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b), method=m) for m, _ in jobs]
    together = [[] for _ in jobs]

    def play(k):
        for _ in range(5):
            together[k].append(detectors[k].detect(pos_a, jobs[k][1]))

    threads = [threading.Thread(target=play, args=(k,)) for k in range(len(jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k in range(len(jobs)):
        for result in together[k]:
            assert (result.colliding_a == alone[k].colliding_a).all()
            assert (result.colliding_b == alone[k].colliding_b).all()
            assert result.collision_pairs == alone[k].collision_pairs


def test_load_tetgen_reads_what_the_library_reads(meshes):
    folder, pair = meshes
    positions, tets = quorvel.load_tetgen(str(folder / "a"))
    assert positions.dtype == np.float32 and positions.shape == pair["a"][0].shape
    assert tets.dtype == np.int32 and (tets == pair["a"][1]).all()
    assert (positions == pair["a"][0]).all()


def test_an_empty_mesh_collides_with_nothing(meshes):
    _, pair = meshes
    pos_a, tets_a = pair["a"]
    for method in METHODS:
        result = quorvel.Detector(tets_a, np.zeros((0, 4), np.int32), len(pos_a), 0, method=method).detect(
            pos_a, np.zeros((0, 3), np.float32))
        assert not result.colliding_a.any() and result.colliding_b.size == 0, method


TETS = np.array([[0, 1, 2, 3]], dtype=np.int32)
POS = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], dtype=np.float32)
NAN = POS.copy()
NAN[2, 1] = np.nan

# (what is wrong, Detector arguments, detect arguments, the argument the message names)
BAD = [
    ("tets of the wrong shape", (TETS[:, :3], TETS, 4, 4), {}, None, "tets_a"),
    ("tets of floats", (TETS.astype(np.float32), TETS, 4, 4), {}, None, "tets_a"),
    ("a vertex index out of range", (TETS, TETS + 1, 4, 4), {}, None, "tets_b"),
    ("a negative vertex index", (TETS - 1, TETS, 4, 4), {}, None, "tets_a"),
    ("a negative vertex count", (TETS, TETS, -4, 4), {}, None, "n_vertices_a"),
    ("an unknown method", (TETS, TETS, 4, 4), {"method": "octree"}, None, "method"),
    ("an unknown test", (TETS, TETS, 4, 4), {"test": "mpr"}, None, "test"),
    ("an unknown hash", (TETS, TETS, 4, 4), {"hash": 7}, None, "hash"),
    ("an unknown table", (TETS, TETS, 4, 4), {"table": "octree"}, None, "table"),
    ("a block size of 0", (TETS, TETS, 4, 4), {"block_size": 0}, None, "block_size"),
    ("self-collisions on the CPU reference", (TETS, TETS, 4, 4), {"method": "cpu", "self_collision": True}, None,
     "self_collision"),
    ("positions of the wrong shape", (TETS, TETS, 4, 4), {}, (POS[:3], POS), "pos_a"),
    ("positions of integers", (TETS, TETS, 4, 4), {}, (POS, POS.astype(np.int64)), "pos_b"),
    ("non-contiguous positions", (TETS, TETS, 4, 4), {}, (np.asfortranarray(POS), POS), "pos_a"),
    ("a NaN coordinate", (TETS, TETS, 4, 4), {}, (POS, NAN), "pos_b"),
    ("a NaN coordinate, brute force", (TETS, TETS, 4, 4), {"method": "brute-force"}, (NAN, POS), "pos_a"),
    ("not an array", (TETS, TETS, 4, 4), {}, ("positions", POS), "pos_a"),
]


@pytest.mark.parametrize("what,args,kwargs,detect_args,named", BAD, ids=[case[0] for case in BAD])
def test_bad_arguments_raise_a_value_error_that_names_them(what, args, kwargs, detect_args, named):
    with pytest.raises(ValueError, match=named):
        detector = quorvel.Detector(*args, **kwargs)
        detector.detect(*detect_args)


def test_a_missing_tetgen_file_is_a_value_error(tmp_path):
    with pytest.raises(ValueError, match="no TetGen file"):
        quorvel.load_tetgen(str(tmp_path / "nothing"))


def test_the_example_plays_an_animation_and_writes_the_most_contact(meshes, tmp_path):
    meshio = pytest.importorskip("meshio")
    pytest.importorskip("matplotlib")
    folder, pair = meshes
    (pos_a, tets_a), (pos_b, tets_b) = pair["a"], pair["b"]
    for mesh, (points, tets) in {"A": (pos_a, tets_a), "B": (pos_b, tets_b)}.items():
        np.savetxt(tmp_path / f"{mesh}.ele", np.column_stack([np.arange(len(tets)), tets]), fmt="%d",
                   header=f"{len(tets)} 4 0", comments="")
        for frame in (1, 2, 3):
            # The example moves B by -0.1 in y, as the demo places it; frame 2 is the deepest.
            moved = points if mesh == "A" else points + np.float32([0, 0.1, 0]) + np.float32(3.0 * abs(frame - 2))
            np.savetxt(tmp_path / f"{mesh}{frame:05d}.node", np.column_stack([np.arange(len(points)), moved]),
                       fmt=["%d", "%.9g", "%.9g", "%.9g"], header=f"{len(points)} 3 0 0", comments="")
    example = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python" / "pass_through_armadillos.py"
    out = tmp_path / "out"
    subprocess.run([sys.executable, str(example), "--animation", str(tmp_path), "--frames", "3", "--out", str(out)],
                   check=True, capture_output=True)
    assert (out / "colliding_per_frame.png").stat().st_size > 0
    written = meshio.read(out / "frame_00002.vtu")
    seen_b = pos_b + np.float32([0, 0.1, 0]) + np.float32([0, -0.1, 0])
    expected = quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b)).detect(pos_a, seen_b)
    colliding = written.cell_data["colliding"][0]
    assert (colliding[: len(tets_a)] == expected.colliding_a).all()
    assert (colliding[len(tets_a):] == expected.colliding_b).all()
