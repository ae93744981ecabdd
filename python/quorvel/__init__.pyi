from typing import Callable, Literal, Optional, Union

import numpy as np
import numpy.typing as npt

Method = Literal["grid", "grid-pairs", "brute-force", "brute-force-pairs", "cpu"]
Test = Literal["sat", "sat-mtv", "gjk", "sat-faces"]

def load_tetgen(base: str) -> tuple[npt.NDArray[np.float32], npt.NDArray[np.int32]]:
    """Reads <base>.node and <base>.ele: positions (n, 3) float32 and tetrahedra (m, 4) int32."""

class Result:
    @property
    def partner_a(self) -> npt.NDArray[np.int32]: ...
    @property
    def partner_b(self) -> npt.NDArray[np.int32]: ...
    @property
    def colliding_a(self) -> npt.NDArray[np.bool_]: ...
    @property
    def colliding_b(self) -> npt.NDArray[np.bool_]: ...
    @property
    def collision_pairs(self) -> Optional[int]: ...
    @property
    def potential_pairs(self) -> Optional[int]: ...
    @property
    def unique_pairs(self) -> Optional[int]: ...
    @property
    def self_pairs_a(self) -> Optional[int]: ...
    @property
    def self_pairs_b(self) -> Optional[int]: ...
    @property
    def timings(self) -> dict[str, float]: ...

class Detector:
    def __init__(
        self,
        tets_a: npt.ArrayLike,
        tets_b: npt.ArrayLike,
        n_vertices_a: int,
        n_vertices_b: int,
        method: Method = "grid",
        test: Test = "sat",
        hash: int = 0,
        table: Literal["hashed", "sorted"] = "hashed",
        self_collision: bool = False,
        block_size: int = 128,
    ) -> None: ...
    def detect(self, pos_a: npt.NDArray[np.floating], pos_b: npt.NDArray[np.floating]) -> Result: ...

SelfCollision = Union[bool, Literal["skip-shared-vertex", "skip-shared-face", "all"]]

class Contacts:
    @property
    def pairs(self) -> npt.NDArray[np.int32]:
        """(k, 4): body_a, tet_a, body_b, tet_b, sorted; body_a < body_b, or body_a == body_b and tet_a < tet_b."""
    @property
    def normals(self) -> Optional[npt.NDArray[np.float32]]:
        """(k, 3) unit normals from tet_a's side to tet_b's, or None without contacts."""
    @property
    def depths(self) -> Optional[npt.NDArray[np.float32]]:
        """(k,) least separating translations, or None without contacts."""
    @property
    def volumes(self) -> Optional[npt.NDArray[np.float32]]:
        """(k,) intersection volumes, or None without volumes."""
    @property
    def centroids(self) -> Optional[npt.NDArray[np.float32]]:
        """(k, 3) intersection centroids, or None without volumes."""
    @property
    def milliseconds(self) -> float: ...
    def __len__(self) -> int: ...

class Scene:
    def __init__(self) -> None: ...
    def add_body(self, tets: npt.ArrayLike, n_vertices: int) -> int: ...
    def remove_body(self, body: int) -> None: ...
    def set_positions(self, body: int, pos: npt.NDArray[np.floating]) -> None: ...
    def set_collision_filter(self, body: int, group: int, mask: int) -> None: ...
    def detect(
        self,
        self_collision: SelfCollision = False,
        contacts: bool = False,
        volumes: bool = False,
        test: Test = "sat",
        body_filter: Optional[Callable[[int, int], bool]] = None,
    ) -> Contacts: ...
    @property
    def bodies(self) -> list[int]: ...
    def __len__(self) -> int: ...
    def __contains__(self, body: int) -> bool: ...

__all__ = ["Contacts", "Detector", "Result", "Scene", "load_tetgen"]
