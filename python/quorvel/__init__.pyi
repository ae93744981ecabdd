from typing import Literal, Optional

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
        self_collision: bool = False,
        block_size: int = 128,
    ) -> None: ...
    def detect(self, pos_a: npt.NDArray[np.floating], pos_b: npt.NDArray[np.floating]) -> Result: ...

__all__ = ["Detector", "Result", "load_tetgen"]
