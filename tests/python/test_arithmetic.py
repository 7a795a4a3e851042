"""Sums, differences, scalar forms, division, the matrix product and the power,
checked bit for bit against the plain-Python reference."""

import operator

import pytest

import reference as ref
from matrix_helpers import elements, snapshot
from random_matrices import INF, KINDS, NAN, random_rows
from tavrelPy import Matrix

WARNING = "[WARNING]: Div by 0 occured\n"
DIMS = "Matrix dims don't align"
PRODUCT_DIMS = "Incorrect dims: For matrix m x n and p x r, n must be equal to p."

SHAPES = [(1, 1), (1, 6), (6, 1), (2, 3), (7, 7), (8, 9), (16, 15), (17, 33), (64, 65), (130, 129)]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("shape", SHAPES, ids=str)
def test_sum_and_difference_match_reference(shape, kind):
    a, b = random_rows("left", *shape, kind), random_rows("right", *shape, kind)
    ma, mb = Matrix(a), Matrix(b)
    before = snapshot(ma), snapshot(mb)
    assert ref.first_difference(elements(ma + mb), ref.add(a, b)) is None
    assert ref.first_difference(elements(ma - mb), ref.sub(a, b)) is None
    assert ref.first_difference(elements(mb - ma), ref.sub(b, a)) is None
    assert (snapshot(ma), snapshot(mb)) == before


SCALARS = [0.0, -0.0, 1.0, -2.5, 0.1, 7, -3, 2**53 + 1, True, 1e-300, 5e-324, 1e300, INF, -INF, NAN]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("scalar", SCALARS, ids=repr)
def test_scalar_forms_match_reference(scalar, kind):
    s = float(scalar)  # what the binding converts an int or bool to
    for shape in [(1, 1), (3, 4), (17, 9), (33, 65)]:
        rows = random_rows("scalar", *shape, kind)
        m = Matrix(rows)
        before = snapshot(m)
        cases = {
            "m + s": (m + scalar, ref.add_scalar(rows, s)),
            "s + m": (scalar + m, ref.add_scalar(rows, s)),
            "m - s": (m - scalar, ref.sub_scalar(rows, s)),
            "s - m": (scalar - m, ref.scalar_sub(s, rows)),
            "m * s": (m * scalar, ref.mul_scalar(rows, s)),
            "s * m": (scalar * m, ref.mul_scalar(rows, s)),
        }
        if s != 0.0:
            cases["m / s"] = (m / scalar, ref.div_scalar(rows, s))
        for name, (result, expected) in cases.items():
            assert ref.first_difference(elements(result), expected) is None, (name, shape)
        assert snapshot(m) == before


PRODUCT_SHAPES = [
    (1, 1, 1), (1, 3, 1), (3, 1, 3), (2, 3, 2), (1, 9, 7), (7, 8, 9), (9, 1, 8),
    (15, 16, 17), (17, 33, 2), (63, 64, 65), (130, 128, 129),
]  # fmt: skip


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("m, n, p", PRODUCT_SHAPES)
def test_matrix_product_matches_reference(m, n, p, kind):
    a, b = random_rows("left", m, n, kind), random_rows("right", n, p, kind)
    ma, mb = Matrix(a), Matrix(b)
    before = snapshot(ma), snapshot(mb)
    product = ma * mb
    assert product.shape() == (m, p)
    assert ref.first_difference(elements(product), ref.matmul(a, b)) is None
    assert (snapshot(ma), snapshot(mb)) == before


EXPONENTS = [2, 3, 0.5, 1 / 3, 2.5, -1, -0.5, -2, 0, -0.0, 1, True, NAN, INF, -INF, 1e-300, -1e300]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("exponent", EXPONENTS, ids=repr)
def test_power_matches_c_pow_and_warns_once_per_zero(exponent, kind, capfd):
    rows = random_rows("power", 9, 11, kind)
    m = Matrix(rows)
    before = snapshot(m)
    expected, warnings = ref.power(rows, float(exponent))
    capfd.readouterr()
    result = m**exponent
    assert capfd.readouterr().out == WARNING * warnings
    assert ref.first_difference(elements(result), expected) is None
    assert snapshot(m) == before


def zero_columns(rows):
    return Matrix([[] for _ in range(rows)])


@pytest.mark.parametrize(
    "compute, expected",
    [
        (lambda: 5 - Matrix([[1, 2]]), [[4.0, 3.0]]),
        (lambda: Matrix([[1, 2]]) - 5, [[-4.0, -3.0]]),
        (lambda: Matrix([[1, 2]]) + 2, [[3.0, 4.0]]),
        (lambda: Matrix([[1, 2, 3], [4, 5, 6]]) * Matrix([[1, 2], [3, 4], [5, 6]]), [[22.0, 28.0], [49.0, 64.0]]),
        (lambda: Matrix([[1, 2, 3]]) * Matrix([[4], [5], [6]]), [[32.0]]),
        # every product sum starts from +0.0
        (lambda: Matrix([[-0.0]]) * Matrix([[1.0]]), [[0.0]]),
        (lambda: Matrix([[-0.0, -0.0]]) * Matrix([[1.0], [2.0]]), [[0.0]]),
        (lambda: zero_columns(1) + zero_columns(1), [[]]),
        (lambda: zero_columns(2) - zero_columns(2), [[], []]),
        (lambda: zero_columns(1) * 3, [[]]),
        (lambda: Matrix([[1], [2]]) * zero_columns(1), [[], []]),
        # division multiplies by the reciprocal
        (lambda: Matrix([[3.0]]) / 10, [[0.30000000000000004]]),
        (lambda: Matrix([[49.0]]) / 49, [[0.9999999999999999]]),
        (lambda: Matrix([[1.0, -0.0]]) / NAN, [[NAN, NAN]]),
        (lambda: Matrix([[1.0, 0.0]]) / -INF, [[-0.0, -0.0]]),
        (lambda: Matrix([[1.0]]) / 5e-324, [[INF]]),
    ],
)
def test_exact_results(compute, expected):
    assert ref.first_difference(elements(compute()), expected) is None


@pytest.mark.parametrize(
    "rows, exponent, expected, warnings",
    [
        ([[0, 2]], 0, [[0.0, 1.0]], 1),
        ([[0, 4], [0, -0.0]], -1, [[0.0, 0.25], [0.0, -0.0]], 3),
        ([[0, 3]], 2, [[0.0, 9.0]], 0),
        ([[0, -0.0, 7]], 1, [[0.0, -0.0, 7.0]], 0),
        ([[-0.0, 5]], -0.0, [[-0.0, 1.0]], 1),
        ([[0, 2]], -INF, [[0.0, 0.0]], 1),
        # a NaN exponent is neither 1 nor <= 0: every element goes through pow
        ([[0, NAN, 1]], NAN, [[NAN, NAN, 1.0]], 0),
        # C pow where Python's math.pow would raise
        ([[10, -8]], 400, [[INF, INF]], 0),
        ([[-8, 4]], 0.5, [[NAN, 2.0]], 0),
    ],
)
def test_power_exact_results_and_warnings(rows, exponent, expected, warnings, capfd):
    capfd.readouterr()
    result = Matrix(rows) ** exponent
    assert capfd.readouterr().out == WARNING * warnings
    assert ref.first_difference(elements(result), expected) is None


@pytest.mark.parametrize(
    "left, right, op, error, message",
    [
        ([[1, 2], [3, 4]], [[1, 2]], operator.add, ValueError, DIMS),
        ([[1, 2, 3], [4, 5, 6]], [[1, 2], [3, 4], [5, 6]], operator.sub, ValueError, DIMS),
        ([[1, 2]], [[1, 2, 3]], operator.add, ValueError, DIMS),
        ([[1], [2]], [[1, 2]], operator.sub, ValueError, DIMS),
        ([[]], [[], []], operator.add, ValueError, DIMS),
        ([[1, 2, 3], [4, 5, 6]], [[1, 2, 3], [4, 5, 6]], operator.mul, ValueError, PRODUCT_DIMS),
        ([[1, 2]], [[1, 2]], operator.mul, ValueError, PRODUCT_DIMS),
        ([[]], [[1]], operator.mul, ValueError, PRODUCT_DIMS),
        ([[1, 2]], 0, operator.truediv, RuntimeError, "Division by Zero"),
        ([[1, 2]], 0.0, operator.truediv, RuntimeError, "Division by Zero"),
        ([[1, 2]], -0.0, operator.truediv, RuntimeError, "Division by Zero"),
        ([[1, 2]], False, operator.truediv, RuntimeError, "Division by Zero"),
    ],
)
def test_refused_operations_leave_operands_unchanged(left, right, op, error, message):
    operands = [Matrix(left), Matrix(right) if isinstance(right, list) else right]
    before = [snapshot(x) for x in operands if isinstance(x, Matrix)]
    with pytest.raises(error) as info:
        op(*operands)
    assert type(info.value) is error
    assert str(info.value) == message
    assert [snapshot(x) for x in operands if isinstance(x, Matrix)] == before
