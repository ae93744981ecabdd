"""quorvel.Scene against the two-mesh brute force on the same meshes, its
contacts' conventions, the issue's snippet as written, the example, and bad
arguments as a table of errors."""

import os
import pathlib
import subprocess
import sys
import threading

import numpy as np
import pytest

import quorvel
from test_quorvel import lattice

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def two_bodies():
    return lattice(4, 1, np.zeros(3), 0.0), lattice(4, 2, np.array([2.1, 1.3, 0.7]), 0.4)


def scene_of(*bodies):
    scene = quorvel.Scene()
    ids = []
    for positions, tets in bodies:
        ids.append(scene.add_body(tets, len(positions)))
        scene.set_positions(ids[-1], positions)
    return scene, ids


@pytest.mark.parametrize("test", ["sat", "sat-mtv", "gjk", "sat-faces"])
def test_pairs_are_the_brute_force_pairs(two_bodies, test):
    (pos_a, tets_a), (pos_b, tets_b) = two_bodies
    scene, _ = scene_of(two_bodies[0], two_bodies[1])
    contacts = scene.detect(test=test)
    reference = quorvel.Detector(tets_a, tets_b, len(pos_a), len(pos_b), method="brute-force-pairs", test=test)
    result = reference.detect(pos_a, pos_b)
    assert len(contacts) == result.collision_pairs > 0
    assert np.array_equal(np.unique(contacts.pairs[:, 1]), np.flatnonzero(result.colliding_a))
    assert np.array_equal(np.unique(contacts.pairs[:, 3]), np.flatnonzero(result.colliding_b))
    keys = contacts.pairs.astype(np.int64)
    assert np.all(np.diff(((keys[:, 0] * 2**20 + keys[:, 1]) * 2**10 + keys[:, 2]) * 2**20 + keys[:, 3]) > 0)


def test_the_snippet_runs_as_written(two_bodies):
    (pos_a, tets_a), (pos_b, tets_b) = two_bodies
    n_vertices_a, n_vertices_b = len(pos_a), len(pos_b)
    scene = quorvel.Scene()
    a = scene.add_body(tets_a, n_vertices_a)
    b = scene.add_body(tets_b, n_vertices_b)
    scene.set_positions(a, pos_a)
    scene.set_positions(b, pos_b)
    c = scene.detect(self_collision=False, contacts=True, volumes=False, test="sat")
    k = len(c.pairs)
    assert c.pairs.shape == (k, 4) and c.pairs.dtype == np.int32 and k > 0
    assert c.normals.shape == (k, 3) and c.normals.dtype == np.float32
    assert c.depths.shape == (k,) and c.depths.dtype == np.float32
    assert c.volumes is None and c.centroids is None
    assert np.all((c.pairs[:, 0] < c.pairs[:, 2]) | ((c.pairs[:, 0] == c.pairs[:, 2]) & (c.pairs[:, 1] < c.pairs[:, 3])))
    plain = scene.detect()
    assert np.array_equal(plain.pairs, c.pairs) and plain.normals is None and plain.depths is None
    scene.remove_body(a)
    assert scene.bodies == [b] and len(scene.detect()) == 0


def test_contacts_flip_with_the_body_order_and_results_stay_put(two_bodies):
    forward, _ = scene_of(two_bodies[0], two_bodies[1])
    backward, _ = scene_of(two_bodies[1], two_bodies[0])
    f = forward.detect(contacts=True, volumes=True)
    b = backward.detect(contacts=True, volumes=True)
    order = np.lexsort((b.pairs[:, 1], b.pairs[:, 3]))  # b's pairs by (tet of body 1 there, tet of body 0 there)
    assert np.array_equal(f.pairs[:, [1, 3]], b.pairs[order][:, [3, 1]])
    np.testing.assert_allclose(f.normals, -b.normals[order], atol=1e-5)
    np.testing.assert_allclose(f.depths, b.depths[order], rtol=1e-5, atol=1e-7)
    np.testing.assert_allclose(f.volumes, b.volumes[order], rtol=1e-4, atol=1e-7)
    np.testing.assert_allclose(np.linalg.norm(f.normals, axis=1), 1.0, atol=1e-5)
    kept = f.pairs.copy()
    forward.set_positions(0, two_bodies[0][0] + 100.0)
    assert len(forward.detect()) == 0
    assert np.array_equal(f.pairs, kept), "a later detection changed an earlier result"


def test_self_collision_modes_and_body_filter(two_bodies):
    scene, (a, b) = scene_of(*two_bodies)
    between = len(scene.detect())
    # Neighbours in a mesh only touch, and touching is not colliding: every
    # mode finds the pairs between the bodies, and no more in these meshes.
    for mode in [True, "skip-shared-vertex", "skip-shared-face", "all"]:
        assert len(scene.detect(self_collision=mode)) == between
    assert len(scene.detect(body_filter=lambda p, q: p == q)) == 0
    scene.set_collision_filter(b, 2, 2)
    assert len(scene.detect()) == 0


def test_two_scenes_on_two_threads(two_bodies):
    expected = len(scene_of(*two_bodies)[0].detect(contacts=True))
    counts = []

    def run():
        scene, _ = scene_of(*two_bodies)
        for _ in range(5):
            counts.append(len(scene.detect(contacts=True)))

    threads = [threading.Thread(target=run) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert counts == [expected] * 10


def test_example_writes_pairs_and_normals_for_paraview(tmp_path):
    subprocess.run([sys.executable, str(REPOSITORY / "examples/python/soft_bodies.py"), "--out", str(tmp_path)],
                   check=True, capture_output=True, text=True, timeout=300)
    written = tmp_path / "soft_bodies_contacts.vtu"
    assert written.is_file()
    import meshio

    mesh = meshio.read(written)
    assert len(mesh.points) > 0 and "normal" in mesh.point_data


BODY = lattice(2, 3, np.zeros(3), 0.0)
BAD_ARGUMENTS = [
    ("tets_not_2d", lambda s, i: s.add_body(np.zeros(8, np.int32), 9), ValueError, "tets"),
    ("tets_float", lambda s, i: s.add_body(BODY[1].astype(np.float32), len(BODY[0])), ValueError, "tets"),
    ("index_out_of_range", lambda s, i: s.add_body(BODY[1], 3), ValueError, "tets"),
    ("negative_vertex_count", lambda s, i: s.add_body(BODY[1], -1), ValueError, "n_vertices"),
    ("unknown_body", lambda s, i: s.set_positions(i + 7, BODY[0]), KeyError, "body"),
    ("remove_unknown_body", lambda s, i: s.remove_body(99), KeyError, "body"),
    ("body_not_an_int", lambda s, i: s.set_positions("a", BODY[0]), ValueError, "body"),
    ("positions_wrong_shape", lambda s, i: s.set_positions(i, BODY[0][:-1]), ValueError, "pos"),
    ("positions_ints", lambda s, i: s.set_positions(i, BODY[0].astype(np.int32)), ValueError, "pos"),
    ("positions_nan", lambda s, i: s.set_positions(i, np.where(np.arange(BODY[0].size).reshape(-1, 3) == 5,
                                                                np.nan, BODY[0])), ValueError, "pos"),
    ("unknown_test", lambda s, i: s.detect(test="mpr"), ValueError, "test"),
    ("unknown_self_mode", lambda s, i: s.detect(self_collision="some"), ValueError, "self_collision"),
    ("positions_not_set", lambda s, i: (s.add_body(BODY[1], len(BODY[0])), s.detect()), ValueError, "positions"),
]


@pytest.mark.parametrize("call, error, named", [case[1:] for case in BAD_ARGUMENTS],
                         ids=[case[0] for case in BAD_ARGUMENTS])
def test_bad_arguments_raise_before_anything_changes(call, error, named):
    scene = quorvel.Scene()
    body = scene.add_body(BODY[1], len(BODY[0]))
    scene.set_positions(body, BODY[0])
    before = scene.detect(self_collision=True).pairs
    with pytest.raises(error, match=named):
        call(scene, body)
    if scene.bodies == [body]:
        assert np.array_equal(scene.detect(self_collision=True).pairs, before)
