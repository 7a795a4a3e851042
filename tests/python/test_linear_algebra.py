"""transpose(), determinant() and inverse(), bit for bit against the reference."""

import pytest

import reference as ref
from matrix_helpers import elements, snapshot
from random_matrices import INF, KINDS, NAN, STRUCTURES, random_rows, structured_rows
from tavrelPy import Matrix

EMPTY = "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`"
SIZES = [1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 127, 129, 130]


def rank_deficient(seed, n):
    """Small integers whose last row is the sum of the first two: exactly singular."""
    rows = random_rows(seed, n, n, "small_int")
    rows[-1] = [x + y for x, y in zip(rows[0], rows[1])]
    return rows


def cases(seed):
    params = [pytest.param(random_rows(seed, n, n, kind), id=f"{n}-{kind}") for n in SIZES for kind in KINDS]
    params += [pytest.param(rank_deficient(seed, n), id=f"{n}-singular") for n in (3, 4, 9, 16)]
    params += [pytest.param(structured_rows(seed, n, structure, signed_zeros), id=f"{n}-{structure}-{signed_zeros}")
               for n in (9, 64, 65, 100) for structure in STRUCTURES for signed_zeros in (False, True)]
    return params


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("shape", [(1, 1), (1, 7), (7, 1), (3, 5), (16, 9), (65, 64), (129, 130)], ids=str)
def test_transpose_matches_reference(shape, kind):
    rows = random_rows("transpose", *shape, kind)
    m = Matrix(rows)
    before = snapshot(m)
    t = m.transpose()
    assert t.shape() == shape[::-1]
    assert ref.first_difference(elements(t), ref.transpose(rows)) is None
    assert ref.first_difference(elements(t.transpose()), rows) is None
    assert snapshot(m) == before


@pytest.mark.parametrize("rows", cases("determinant"))
def test_determinant_matches_reference(rows):
    m = Matrix(rows)
    before = snapshot(m)
    assert ref.same_bits(m.determinant(), ref.determinant(rows))
    assert snapshot(m) == before


@pytest.mark.parametrize("rows", cases("inverse"))
def test_inverse_matches_reference(rows):
    m = Matrix(rows)
    before = snapshot(m)
    expected = ref.inverse(rows)
    if expected is None:
        with pytest.raises(RuntimeError, match="^Singular matrix$"):
            m.inverse()
    else:
        assert ref.first_difference(elements(m.inverse()), expected) is None
    assert snapshot(m) == before


@pytest.mark.parametrize(
    "rows, det",
    [
        ([[-5]], -5.0),
        ([[0]], 0.0),
        ([[-0.0]], 0.0),  # positive zero: the threshold stops before any sign
        ([[1e-13]], 0.0),
        ([[1e-12]], 1e-12),  # not strictly below the threshold
        ([[1e-10]], 1e-10),  # although inverse() refuses it
        ([[1e-7, 0], [0, 1e-7]], 9.999999999999998e-15),  # each pivot passes it
        ([[0, 1], [1, 0]], -1.0),
        ([[1, 2], [3, 4]], -2.0),
        ([[1, 2], [2, 4]], 0.0),
        ([[2, 1, 1], [1, 3, 2], [1, 0, 0]], -0.9999999999999998),
        ([[-1, 0], [0, 0]], 0.0),  # the sign is never applied to the early zero
        ([[NAN, 1], [1, 1]], NAN),  # NaN is not below the threshold
        ([[INF, 1], [1, 1]], INF),
        ([[INF, 1], [INF, 1]], NAN),
        ([[1, 0], [0, INF]], INF),
    ],
)
def test_exact_determinants(rows, det):
    assert ref.same_bits(Matrix(rows).determinant(), det)
    assert ref.same_bits(ref.determinant(rows), det)


@pytest.mark.parametrize(
    "rows, inverse",
    [
        ([[2]], [[0.5]]),
        ([[2, 0], [0, -4]], [[0.5, 0.0], [-0.0, -0.25]]),  # negative zeros are kept
        ([[0, 1], [1, 0]], [[0.0, 1.0], [1.0, 0.0]]),
        ([[6, 1], [4, -2]], [[0.125, 0.0625], [0.25, -0.375]]),
        ([[4, 7], [2, 6]], [[0.6000000000000001, -0.7000000000000001], [-0.2, 0.4]]),
        ([[1, 2], [3, 4]], [[-1.9999999999999996, 0.9999999999999998], [1.4999999999999998, -0.49999999999999994]]),
        # accepted (not strictly below EPS); a true division, not 1e9 itself
        ([[1e-9]], [[999999999.9999999]]),
    ],
)
def test_exact_inverses(rows, inverse):
    assert ref.first_difference(elements(Matrix(rows).inverse()), inverse) is None
    assert ref.first_difference(ref.inverse(rows), inverse) is None


@pytest.mark.parametrize("n", [64, 65, 100])
def test_zeros_of_a_large_inverse_keep_their_signs(n):
    m = Matrix(n, n, 0.0)
    for i in range(n):
        m[i, i] = -2.0
    inverse = m.inverse()
    assert str(inverse[0, n - 1]) == "-0.0"  # 0 / -2, and -0.0 - (+0.0 * -0.0) at every later step
    assert "\n  [-0.5, -0, -0" in str(inverse)
    m = Matrix(n, n, 0.0)
    for i in range(n):
        m[i, i] = -1.0 if i == n - 3 else 1.0
    assert str(m.inverse()[n - 3, n - 1]) == "0.0"  # -0.0 - (+0.0 * -0.0) is +0.0


@pytest.mark.parametrize(
    "rows, method, error, message",
    [
        ([[1, 2, 3], [4, 5, 6]], "determinant", ValueError, "Det only for sq. matrices"),
        ([[1, 2, 3], [4, 5, 6]], "inverse", ValueError, "Matrix must be square to invert."),
        ([[]], "determinant", ValueError, "Det only for sq. matrices"),
        ([[]], "inverse", ValueError, "Matrix must be square to invert."),
        ([[1, 2], [2, 4]], "inverse", RuntimeError, "Singular matrix"),
        ([[1e-10]], "inverse", RuntimeError, "Singular matrix"),  # yet its determinant is 1e-10
        ([[1, 2, 3], [2, 4, 6.5], [0, 0, 1]], "inverse", RuntimeError, "Singular matrix"),  # fails part-way
        ([[]], "transpose", ValueError, EMPTY),
        ([[], [], []], "transpose", ValueError, EMPTY),
    ],
)
def test_refusals_leave_the_matrix_unchanged(rows, method, error, message):
    m = Matrix(rows)
    before = snapshot(m)
    with pytest.raises(error) as info:
        getattr(m, method)()
    assert type(info.value) is error
    assert str(info.value) == message
    assert snapshot(m) == before


@pytest.mark.parametrize("method", ["transpose", "determinant", "inverse"])
def test_methods_take_no_arguments(method):
    with pytest.raises(TypeError, match=f"^{method}\\(\\): incompatible function arguments"):
        getattr(Matrix([[1.0]]), method)(1)
