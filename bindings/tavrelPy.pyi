"""Python bindings for tavrel library"""

# Type stub for the extension module: one entry per registered function, with
# the argument names and positional-only arguments the module registers. The
# operand types are those the module accepts: any sequence (not str or bytes)
# where rows and vectors are expected; where a float is expected, anything
# float() converts other than a str (ints, bools, fractions, numpy scalars);
# where a size or index is expected, an int or any object with __index__
# (never a float); a range is a tuple or a list of two such indices.

from collections.abc import Sequence
from typing import ClassVar, SupportsFloat, SupportsIndex, overload

_Real = SupportsFloat | SupportsIndex
_Range = tuple[SupportsIndex, SupportsIndex] | list[SupportsIndex]

class Matrix:
    @overload
    def __init__(self, container: Sequence[Sequence[_Real]]) -> None:
        """Construct a Matrix from a 2D vector."""

    @overload
    def __init__(self, rows: SupportsIndex, cols: SupportsIndex, initialValue: _Real) -> None:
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
    def insertRow(self, row: Sequence[_Real], idx: SupportsIndex) -> Matrix:
        """Insert a new row (as vector) at index idx."""

    @overload
    def insertRow(self, rowVal: _Real, idx: SupportsIndex) -> Matrix:
        """Insert a new row filled with rowVal at index idx."""

    @overload
    def insertCol(self, col: Sequence[_Real], idx: SupportsIndex) -> Matrix:
        """Insert a new column (as vector) at index idx."""

    @overload
    def insertCol(self, colVal: _Real, idx: SupportsIndex) -> Matrix:
        """Insert a new column filled with colVal at index idx."""

    def hStack(self, other: Matrix, /) -> Matrix:
        """Horizontally concatenates two matrices (same number of rows)."""

    def vStack(self, other: Matrix, /) -> Matrix:
        """Vertically concatenates two matrices (same number of columns)."""

    def extractMatrix(self, rowSlice: _Range, colSlice: _Range) -> Matrix:
        """Extracts a submatrix given row and column index ranges (as pairs)."""

    def sum(self) -> float:
        """Computes the sum of the elements of a vector."""

    def mean(self) -> float:
        """Computes the mean (average) of the elements of a vector."""

    def __getitem__(self, index: tuple[SupportsIndex, SupportsIndex], /) -> float: ...
    def __setitem__(self, index: tuple[SupportsIndex, SupportsIndex], value: _Real, /) -> None: ...
    def __pow__(self, exponent: _Real, /) -> Matrix: ...
    @overload
    def __add__(self, other: Matrix, /) -> Matrix: ...
    @overload
    def __add__(self, other: _Real, /) -> Matrix: ...
    def __radd__(self, other: _Real, /) -> Matrix: ...
    @overload
    def __sub__(self, other: Matrix, /) -> Matrix: ...
    @overload
    def __sub__(self, other: _Real, /) -> Matrix: ...
    def __rsub__(self, other: _Real, /) -> Matrix: ...
    @overload
    def __mul__(self, other: Matrix, /) -> Matrix: ...
    @overload
    def __mul__(self, other: _Real, /) -> Matrix: ...
    def __rmul__(self, other: _Real, /) -> Matrix: ...
    def __truediv__(self, divisor: _Real, /) -> Matrix: ...
    # Any object may be compared: a non-Matrix is simply unequal.
    def __eq__(self, other: object, /) -> bool: ...
    # Defining == makes instances unhashable.
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __str__(self) -> str: ...
    def __repr__(self) -> str: ...
