import math

import pytest

from matrix_helpers import bits, elements, snapshot
from tavrelPy import Matrix

ILL_ROW = "Ill formed row. Should be of same size as the rest of the matrix"
ILL_COL = "Ill formed column. Should be of same size as the rest of the matrix"
ROW_RANGE = "Row index out of range"
COL_RANGE = "Column index out of range"
MAX_INDEX = 2**64 - 1


@pytest.fixture
def m():
    return Matrix([[1, 2], [3, 4]])


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("insertRow", ([5, 6], 0), [[5, 6], [1, 2], [3, 4]]),
        ("insertRow", ([5, 6], 1), [[1, 2], [5, 6], [3, 4]]),
        ("insertRow", ([5, 6], 2), [[1, 2], [3, 4], [5, 6]]),
        ("insertRow", ((5, 6.5), 1), [[1, 2], [5, 6.5], [3, 4]]),
        ("insertRow", (7, 0), [[7, 7], [1, 2], [3, 4]]),
        ("insertRow", (-0.5, 2), [[1, 2], [3, 4], [-0.5, -0.5]]),
        ("insertRow", (True, 1), [[1, 2], [1, 1], [3, 4]]),
        ("insertCol", ([5, 6], 0), [[5, 1, 2], [6, 3, 4]]),
        ("insertCol", ([5, 6], 1), [[1, 5, 2], [3, 6, 4]]),
        ("insertCol", ([5, 6], 2), [[1, 2, 5], [3, 4, 6]]),
        ("insertCol", ((5, 6), 1), [[1, 5, 2], [3, 6, 4]]),
        ("insertCol", (7, 1), [[1, 7, 2], [3, 7, 4]]),
        ("insertCol", (2.25, 2), [[1, 2, 2.25], [3, 4, 2.25]]),
    ],
)
def test_insert_at_every_position(m, method, args, expected):
    before = snapshot(m)
    result = getattr(m, method)(*args)
    assert elements(result) == expected
    assert result.shape() == (len(expected), len(expected[0]))
    assert all(type(x) is float for row in elements(result) for x in row)
    assert snapshot(m) == before


def test_fill_value_forms_on_a_wider_matrix():
    m = Matrix([[1, 2, 3], [4, 5, 6]])
    rows = m.insertRow(7, 2)
    assert rows.shape() == (3, 3)
    assert elements(rows)[2] == [7.0, 7.0, 7.0]
    cols = m.insertCol(7, 0)
    assert cols.shape() == (2, 4)
    assert elements(cols) == [[7, 1, 2, 3], [7, 4, 5, 6]]


@pytest.mark.parametrize(
    "method, args, message",
    [
        ("insertRow", ([5, 6], 3), ROW_RANGE),
        ("insertRow", ([5, 6], MAX_INDEX), ROW_RANGE),
        ("insertRow", ([5, 6, 7], 0), ILL_ROW),
        ("insertRow", ([5], 1), ILL_ROW),
        ("insertRow", ([], 0), ILL_ROW),
        # The length is checked before the position.
        ("insertRow", ([5], 3), ILL_ROW),
        ("insertRow", (7, 3), ROW_RANGE),
        ("insertRow", (7, MAX_INDEX), ROW_RANGE),
        ("insertCol", ([5, 6], 3), COL_RANGE),
        ("insertCol", ([5, 6], MAX_INDEX), COL_RANGE),
        ("insertCol", ([5, 6, 7], 0), ILL_COL),
        ("insertCol", ([5], 2), ILL_COL),
        ("insertCol", ([5], 3), ILL_COL),
        ("insertCol", (7, 3), COL_RANGE),
    ],
)
def test_refused_insertions_raise_value_error(m, method, args, message):
    before = snapshot(m)
    with pytest.raises(ValueError) as info:
        getattr(m, method)(*args)
    assert str(info.value) == message
    assert snapshot(m) == before


@pytest.mark.parametrize(
    "method, kwargs, expected",
    [
        ("insertRow", {"row": [5, 6], "idx": 0}, [[5, 6], [1, 2], [3, 4]]),
        ("insertRow", {"rowVal": 9, "idx": 2}, [[1, 2], [3, 4], [9, 9]]),
        ("insertRow", {"idx": 1, "rowVal": 1.0}, [[1, 2], [1, 1], [3, 4]]),
        ("insertCol", {"col": (5, 6), "idx": 2}, [[1, 2, 5], [3, 4, 6]]),
        ("insertCol", {"colVal": 0, "idx": 0}, [[0, 1, 2], [0, 3, 4]]),
    ],
)
def test_keywords_select_their_form(m, method, kwargs, expected):
    assert elements(getattr(m, method)(**kwargs)) == expected


def test_keyword_index_after_a_positional_value(m):
    assert elements(m.insertRow([5, 6], idx=1)) == [[1, 2], [5, 6], [3, 4]]
    assert elements(m.insertCol(8, idx=1)) == [[1, 8, 2], [3, 8, 4]]


@pytest.mark.parametrize(
    "method, args, kwargs",
    [
        # Each keyword reaches only its own form.
        ("insertRow", (), {"rowVal": [5, 6], "idx": 0}),
        ("insertRow", (), {"row": 7, "idx": 0}),
        ("insertCol", (), {"colVal": [5, 6], "idx": 0}),
        ("insertCol", (), {"col": 7, "idx": 0}),
        ("insertRow", (), {"col": [5, 6], "idx": 0}),
        ("insertCol", (), {"rowVal": 7, "idx": 0}),
        ("insertRow", ([5, 6],), {"index": 0}),
        # An index must be a non-negative int below 2**64.
        ("insertRow", ([5, 6], -1), {}),
        ("insertRow", (7, -1), {}),
        ("insertRow", ([5, 6], 1.0), {}),
        ("insertRow", (7, "0"), {}),
        ("insertRow", (7, 2**64), {}),
        ("insertCol", ([5, 6], -1), {}),
        ("insertCol", (7, 0.0), {}),
        ("insertCol", (7, None), {}),
        # Values that are neither a sequence of numbers nor a number.
        ("insertRow", ("56", 0), {}),
        ("insertRow", ([5, "6"], 0), {}),
        ("insertRow", ([5, None], 0), {}),
        ("insertRow", (None, 0), {}),
        ("insertCol", (b"56", 0), {}),
        ("insertCol", ([[5], [6]], 0), {}),
        # Every argument is required.
        ("insertRow", ([5, 6],), {}),
        ("insertCol", (), {}),
        ("insertRow", ([5, 6], 0, 0), {}),
    ],
)
def test_unconvertible_arguments_raise_type_error(m, method, args, kwargs):
    before = snapshot(m)
    with pytest.raises(TypeError, match=rf"^{method}\(\): incompatible function arguments"):
        getattr(m, method)(*args, **kwargs)
    assert snapshot(m) == before


def test_type_error_lists_both_forms_and_the_call(m):
    with pytest.raises(TypeError) as info:
        m.insertCol(colVal=[5, 6], idx=0)
    assert str(info.value) == (
        "insertCol(): incompatible function arguments. The following argument types are supported:\n"
        "    1. (self: tavrelPy.Matrix, col: list[float], idx: int) -> tavrelPy.Matrix\n"
        "    2. (self: tavrelPy.Matrix, colVal: float, idx: int) -> tavrelPy.Matrix\n"
        "\n"
        f"Invoked with: {m!r}; kwargs: colVal=[5, 6], idx=0"
    )


@pytest.mark.parametrize(
    "rows, method, args, expected_shape, expected",
    [
        ([[]], "insertRow", ([], 1), (2, 0), [[], []]),
        ([[]], "insertRow", ([], 0), (2, 0), [[], []]),
        ([[]], "insertRow", (7, 0), (2, 0), [[], []]),
        ([[]], "insertCol", ([5], 0), (1, 1), [[5.0]]),
        ([[]], "insertCol", (7, 0), (1, 1), [[7.0]]),
        ([[], []], "insertCol", ([1, 2], 0), (2, 1), [[1.0], [2.0]]),
        ([[], []], "insertRow", (3, 1), (3, 0), [[], [], []]),
    ],
)
def test_zero_column_matrices(rows, method, args, expected_shape, expected):
    m = Matrix(rows)
    result = getattr(m, method)(*args)
    assert result.shape() == expected_shape
    assert elements(result) == expected
    assert m.shape() == (len(rows), 0)


@pytest.mark.parametrize(
    "rows, method, args, message",
    [
        ([[]], "insertRow", ([1], 0), ILL_ROW),
        ([[]], "insertRow", ([], 2), ROW_RANGE),
        ([[]], "insertCol", ([5], 1), COL_RANGE),
        ([[]], "insertCol", (7, 1), COL_RANGE),
        ([[], []], "insertCol", ([5], 0), ILL_COL),
    ],
)
def test_zero_column_matrices_refuse_bad_insertions(rows, method, args, message):
    m = Matrix(rows)
    with pytest.raises(ValueError) as info:
        getattr(m, method)(*args)
    assert str(info.value) == message
    assert m.shape() == (len(rows), 0)


def test_special_values_are_inserted_unchanged(m):
    result = m.insertRow([math.nan, -0.0], 1).insertCol([-math.inf, 5e-324, math.inf], 0)
    expected = [[-math.inf, 1, 2], [5e-324, math.nan, -0.0], [math.inf, 3, 4]]
    assert bits(elements(result)) == bits(expected)
    assert bits(elements(m.insertCol(-0.0, 0))) == bits([[-0.0, 1, 2], [-0.0, 3, 4]])


def test_result_is_independent_of_the_receiver(m):
    result = m.insertRow([5, 6], 0)
    result[1, 0] = 99
    assert elements(m) == [[1, 2], [3, 4]]
    m[0, 1] = -1
    assert elements(result) == [[5, 6], [99, 2], [3, 4]]
