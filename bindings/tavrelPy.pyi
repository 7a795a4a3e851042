"""Python bindings for tavrel library"""

# Type stub for the extension module: one entry per registered function, with
# the argument names and positional-only arguments the module registers. The
# operand types are those the module accepts: any sequence (not str or bytes)
# where rows and vectors are expected, int or float where a float is expected.

from collections.abc import Sequence
from typing import ClassVar, overload

class Matrix:
    @overload
    def __init__(self, container: Sequence[Sequence[float]]) -> None:
        """Construct a Matrix from a 2D vector."""

    @overload
    def __init__(self, rows: int, cols: int, initialValue: float) -> None:
        """Construct a Matrix with given dimensions and an initial value."""

    def shape(self) -> tuple[int, int]:
        """Returns the (rows, cols) of the matrix."""

    def transpose(self) -> Matrix:
        """Returns the transposed matrix."""

    def determinant(self) -> float:
        """Computes the determinant of the matrix."""

    def inverse(self) -> Matrix:
        """Computes the inverse of the matrix."""

    @overload
    def insertRow(self, row: Sequence[float], idx: int) -> Matrix:
        """Insert a new row (as vector) at index idx."""

    @overload
    def insertRow(self, rowVal: float, idx: int) -> Matrix:
        """Insert a new row filled with rowVal at index idx."""

    @overload
    def insertCol(self, col: Sequence[float], idx: int) -> Matrix:
        """Insert a new column (as vector) at index idx."""

    @overload
    def insertCol(self, colVal: float, idx: int) -> Matrix:
        """Insert a new column filled with colVal at index idx."""

    def hStack(self, other: Matrix, /) -> Matrix:
        """Horizontally concatenates two matrices (same number of rows)."""

    def vStack(self, other: Matrix, /) -> Matrix:
        """Vertically concatenates two matrices (same number of columns)."""

    def extractMatrix(self, rowSlice: tuple[int, int], colSlice: tuple[int, int]) -> Matrix:
        """Extracts a submatrix given row and column index ranges (as pairs)."""

    def sum(self) -> float:
        """Computes the sum of the elements of a vector."""

    def mean(self) -> float:
        """Computes the mean (average) of the elements of a vector."""

    def __getitem__(self, index: tuple[int, int], /) -> float: ...
    def __setitem__(self, index: tuple[int, int], value: float, /) -> None: ...
    def __pow__(self, exponent: float, /) -> Matrix: ...
    @overload
    def __add__(self, other: Matrix, /) -> Matrix: ...
    @overload
    def __add__(self, other: float, /) -> Matrix: ...
    def __radd__(self, other: float, /) -> Matrix: ...
    @overload
    def __sub__(self, other: Matrix, /) -> Matrix: ...
    @overload
    def __sub__(self, other: float, /) -> Matrix: ...
    def __rsub__(self, other: float, /) -> Matrix: ...
    @overload
    def __mul__(self, other: Matrix, /) -> Matrix: ...
    @overload
    def __mul__(self, other: float, /) -> Matrix: ...
    def __rmul__(self, other: float, /) -> Matrix: ...
    def __truediv__(self, divisor: float, /) -> Matrix: ...
    # Any object may be compared: a non-Matrix is simply unequal.
    def __eq__(self, other: object, /) -> bool: ...
    # Defining == makes instances unhashable.
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __str__(self) -> str: ...
    def __repr__(self) -> str: ...
