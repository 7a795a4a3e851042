"""`==` and `!=`: equal shapes and every element within an absolute 1e-9."""

import random

import pytest

import reference as ref
from random_matrices import INF, KINDS, NAN, random_rows
from tavrelPy import Matrix


@pytest.mark.parametrize(
    "left, right, equal",
    [
        ([[0.0]], [[1e-9]], True),  # a difference of exactly EPS is equal
        ([[0.0]], [[2e-9]], False),
        ([[1.0]], [[1.0 + 1e-10]], True),
        ([[1.0]], [[1.0 + 1e-9]], False),  # the rounded difference exceeds EPS
        ([[0.0]], [[-0.0]], True),
        ([[NAN]], [[5.0]], True),  # a NaN difference is never greater than EPS
        ([[INF]], [[INF]], True),
        ([[INF]], [[-INF]], False),
        ([[INF]], [[1e300]], False),
        ([[1, 2], [3, 4]], [[1, 2], [3, 4.5]], False),
        ([[1, 2]], [[1], [2]], False),
        ([[1, 1]], [[1, 1], [1, 1]], False),
        ([[NAN]], [[NAN], [NAN]], False),
        ([[]], [[]], True),
        ([[]], [[], []], False),
    ],
)
def test_exact_cases(left, right, equal):
    a, b = Matrix(left), Matrix(right)
    assert (a == b) is equal and (b == a) is equal
    assert (a != b) is not equal
    assert ref.equal(left, right) is equal


# Changes made to one element of an otherwise identical copy.
DELTAS = [0.0, 5e-10, 1e-9, -1e-9, 1.0000000000000002e-9, 2e-9, 1e-3, INF, NAN]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("delta", DELTAS, ids=repr)
def test_random_matrices_match_reference(delta, kind):
    rng = random.Random(f"{delta!r}/{kind}")
    for shape in [(1, 1), (3, 4), (20, 20)]:
        left = random_rows("equality", *shape, kind)
        right = [list(row) for row in left]
        i, j = rng.randrange(shape[0]), rng.randrange(shape[1])
        right[i][j] = right[i][j] + delta
        a, b = Matrix(left), Matrix(right)
        expected = ref.equal(left, right)
        assert (a == b) is expected and (b == a) is expected, (shape, i, j)
        assert (a != b) is not expected
        assert a == Matrix(left)
