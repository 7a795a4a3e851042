import collections

import pytest

from matrix_helpers import bits, elements, snapshot
from tavrelPy import Matrix

H_ALIGN = "Horizontal stack requires alignment of no. of rows"
V_ALIGN = "Vertical stack requires alignment of no. of cols"
SLICE = "Slice indices are out of bounds or invalid."
MAX_INDEX = 2**64 - 1

A = [[1, 2], [3, 4]]
B = [[5], [6]]
C = [[7, 8]]
M = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]


@pytest.mark.parametrize(
    "receiver, method, operand, expected",
    [
        (A, "hStack", B, [[1, 2, 5], [3, 4, 6]]),
        (B, "hStack", A, [[5, 1, 2], [6, 3, 4]]),
        (A, "hStack", [[9, 8, 7], [6, 5, 4]], [[1, 2, 9, 8, 7], [3, 4, 6, 5, 4]]),
        (A, "vStack", C, [[1, 2], [3, 4], [7, 8]]),
        (C, "vStack", A, [[7, 8], [1, 2], [3, 4]]),
        (C, "vStack", [[0, -1]] * 3, [[7, 8], [0, -1], [0, -1], [0, -1]]),
        (A, "hStack", [[], []], A),
        ([[], []], "hStack", A, A),
        ([[], []], "hStack", [[], []], [[], []]),
        ([[]], "vStack", [[]], [[], []]),
        ([[]], "vStack", [[], []], [[], [], []]),
        ([[-0.0]], "hStack", [[float("nan")]], [[-0.0, float("nan")]]),
        ([[-0.0, 5e-324, float("inf")] * 3], "vStack", [[float("nan"), -5e-324, 0.0] * 3],
         [[-0.0, 5e-324, float("inf")] * 3, [float("nan"), -5e-324, 0.0] * 3]),
    ],
)
def test_stack(receiver, method, operand, expected):
    left, right = Matrix(receiver), Matrix(operand)
    before = snapshot(left), snapshot(right)
    result = getattr(left, method)(right)
    assert result.shape() == (len(expected), len(expected[0]))
    assert bits(elements(result)) == bits(expected)
    assert (snapshot(left), snapshot(right)) == before


@pytest.mark.parametrize(
    "receiver, method, operand, message",
    [
        (A, "hStack", [[1], [2], [3]], H_ALIGN),
        (A, "hStack", C, H_ALIGN),
        (A, "hStack", [[]], H_ALIGN),
        (B, "hStack", [[1, 2, 3]], H_ALIGN),
        (A, "vStack", B, V_ALIGN),
        (A, "vStack", [[1, 2, 3]], V_ALIGN),
        (A, "vStack", [[]], V_ALIGN),
        ([[]], "vStack", C, V_ALIGN),
    ],
)
def test_misaligned_stack_raises_value_error(receiver, method, operand, message):
    left, right = Matrix(receiver), Matrix(operand)
    before = snapshot(left), snapshot(right)
    with pytest.raises(ValueError) as info:
        getattr(left, method)(right)
    assert str(info.value) == message
    assert (snapshot(left), snapshot(right)) == before


def test_stack_with_itself():
    m = Matrix(A)
    before = snapshot(m)
    assert elements(m.hStack(m)) == [[1, 2, 1, 2], [3, 4, 3, 4]]
    assert elements(m.vStack(m)) == [[1, 2], [3, 4], [1, 2], [3, 4]]
    assert snapshot(m) == before


def test_stacked_result_is_independent_of_its_sources():
    left, right = Matrix(A), Matrix(B)
    result = left.hStack(right).vStack(Matrix([[0, 0, 0]]))
    result[0, 0] = result[1, 2] = 99
    assert (elements(left), elements(right)) == (A, B)
    left[1, 1] = right[0, 0] = -1
    assert elements(result) == [[99, 2, 5], [3, 4, 99], [0, 0, 0]]


@pytest.mark.parametrize("method", ["hStack", "vStack"])
@pytest.mark.parametrize(
    "args, kwargs",
    [
        ((None,), {}),
        (([[1], [2]],), {}),
        ((1.0,), {}),
        ((), {"other": Matrix(A)}),
        ((), {}),
        ((Matrix(A), Matrix(A)), {}),
    ],
)
def test_operand_must_be_one_positional_matrix(method, args, kwargs):
    m = Matrix(A)
    with pytest.raises(TypeError, match=rf"^{method}\(\): incompatible function arguments"):
        getattr(m, method)(*args, **kwargs)
    assert elements(m) == A


@pytest.mark.parametrize(
    "rows, cols, expected",
    [
        ((0, 1), (1, 2), [[2, 3], [5, 6]]),
        ((1, 1), (0, 2), [[4, 5, 6]]),
        ((0, 2), (0, 2), M),
        ((2, 2), (2, 2), [[9]]),
        ((0, 0), (0, 0), [[1]]),
        ((0, 2), (1, 1), [[2], [5], [8]]),
        ((1, 2), (0, 1), [[4, 5], [7, 8]]),
    ],
)
def test_extract_inclusive_ranges(rows, cols, expected):
    m = Matrix(M)
    before = snapshot(m)
    result = m.extractMatrix(rows, cols)
    assert result.shape() == (rows[1] - rows[0] + 1, cols[1] - cols[0] + 1)
    assert elements(result) == expected
    assert all(type(x) is float for row in elements(result) for x in row)
    assert snapshot(m) == before


Range = collections.namedtuple("Range", "first last")


@pytest.mark.parametrize(
    "args, kwargs",
    [
        (((0, 1), (1, 2)), {}),
        (([0, 1], [1, 2]), {}),
        (([0, 1], (1, 2)), {}),
        ((Range(0, 1), Range(1, 2)), {}),
        (((False, True), (1, 2)), {}),
        ((), {"rowSlice": [0, 1], "colSlice": (1, 2)}),
        ((), {"colSlice": (1, 2), "rowSlice": (0, 1)}),
        (((0, 1),), {"colSlice": [1, 2]}),
    ],
)
def test_extract_accepts_lists_tuples_and_keywords(args, kwargs):
    assert elements(Matrix(M).extractMatrix(*args, **kwargs)) == [[2, 3], [5, 6]]


def test_extract_of_a_non_square_matrix():
    m = Matrix([[1, 2, 3], [4, 5, 6]])
    assert elements(m.extractMatrix((0, 1), (2, 2))) == [[3], [6]]
    assert elements(m.extractMatrix((1, 1), (0, 1))) == [[4, 5]]


def test_extracted_result_is_independent_of_the_receiver():
    m = Matrix(M)
    part = m.extractMatrix((0, 0), (0, 1))
    part[0, 0] = 99
    m[0, 1] = -1
    assert elements(part) == [[99, 2]]
    assert elements(m)[0] == [1, -1, 3]


@pytest.mark.parametrize(
    "rows, cols",
    [
        ((2, 1), (0, 0)),
        ((0, 3), (0, 0)),
        ((3, 3), (0, 0)),
        ((3, 2), (0, 0)),
        ((0, 0), (3, 3)),
        ((0, 0), (0, 3)),
        ((0, 0), (1, 0)),
        ((0, 0), (2, 1)),
        ((0, MAX_INDEX), (0, 0)),
        ((MAX_INDEX, MAX_INDEX), (0, 0)),
        ((0, 0), (0, MAX_INDEX)),
        ((2, 0), (2, 0)),
        ((9, 9), (9, 9)),
    ],
)
def test_bad_ranges_raise_index_error(rows, cols):
    m = Matrix(M)
    before = snapshot(m)
    with pytest.raises(IndexError) as info:
        m.extractMatrix(rows, cols)
    assert str(info.value) == SLICE
    assert snapshot(m) == before


@pytest.mark.parametrize("rows", [[[]], [[], []]])
@pytest.mark.parametrize("row_range, col_range", [((0, 0), (0, 0)), ((0, 0), (0, 1)), ((1, 0), (0, 0))])
def test_zero_column_matrix_has_no_valid_range(rows, row_range, col_range):
    with pytest.raises(IndexError) as info:
        Matrix(rows).extractMatrix(row_range, col_range)
    assert str(info.value) == SLICE


@pytest.mark.parametrize(
    "args, kwargs",
    [
        (((0, 1, 2), (0, 1)), {}),
        (((0, 1), [0, 1, 2]), {}),
        (((0,), (0, 1)), {}),
        (((), (0, 1)), {}),
        (((-1, 1), (0, 1)), {}),
        (((0, 1), (0, -1)), {}),
        (((0, 1.0), (0, 1)), {}),
        (((0.0, 1), (0, 1)), {}),
        ((("0", 1), (0, 1)), {}),
        (("01", (0, 1)), {}),
        ((1, (0, 1)), {}),
        ((None, (0, 1)), {}),
        (((0, 2**64), (0, 1)), {}),
        (({0: 1}, (0, 1)), {}),
        (((0, 1),), {}),
        (((0, 1), (0, 1), (0, 1)), {}),
        ((), {"rows": (0, 1), "cols": (0, 1)}),
        (((0, 1),), {"rowSlice": (0, 1)}),
    ],
)
def test_unconvertible_ranges_raise_type_error(args, kwargs):
    m = Matrix(M)
    with pytest.raises(TypeError, match=r"^extractMatrix\(\): incompatible function arguments"):
        m.extractMatrix(*args, **kwargs)
    assert elements(m) == M
