import math
import random

import pytest

from matrix_helpers import snapshot
from tavrelPy import Matrix

NOT_A_VECTOR = "Sum can only be calculated for (K, 1) or (1, K) dim matrices"


def sequential_sum(values):
    """The reference order: one running total from +0.0, first element first."""
    total = 0.0
    for x in values:
        total = total + x
    return total


def row(values):
    return Matrix([list(values)])


def column(values):
    return Matrix([[x] for x in values])


@pytest.fixture(params=[row, column], ids=["row", "column"])
def vector(request):
    """Builds a vector in row form (1 x K) or column form (K x 1)."""
    return request.param


@pytest.mark.parametrize(
    "values, total, mean",
    [
        ([1, 2, 3], 6.0, 2.0),
        ([1, 2, 3, 4], 10.0, 2.5),
        ([-2.5, 0.5], -2.0, -1.0),
        ([1e16, 1, -1e16], 0.0, 0.0),
        ([1e16, -1e16, 1], 1.0, 1 / 3),
        ([0.1] * 10, 0.9999999999999999, 0.09999999999999999),
        ([math.inf, 1], math.inf, math.inf),
    ],
)
def test_sum_and_mean(vector, values, total, mean):
    m = vector(values)
    before = snapshot(m)
    assert (m.sum(), m.mean()) == (total, mean)
    assert type(m.sum()) is float and type(m.mean()) is float
    assert snapshot(m) == before


def test_single_element_and_filled_vectors():
    assert (Matrix([[7]]).sum(), Matrix([[7]]).mean()) == (7.0, 7.0)
    assert (Matrix(1, 10, 0.1).sum(), Matrix(1, 10, 0.1).mean()) == (0.9999999999999999, 0.09999999999999999)
    assert (Matrix(10, 1, 0.1).sum(), Matrix(10, 1, 0.1).mean()) == (0.9999999999999999, 0.09999999999999999)


@pytest.mark.parametrize("values", [[-0.0], [-0.0, -0.0, -0.0]])
def test_negative_zeros_sum_to_positive_zero(vector, values):
    m = vector(values)
    assert math.copysign(1.0, m.sum()) == 1.0 and m.sum() == 0.0
    assert math.copysign(1.0, m.mean()) == 1.0 and m.mean() == 0.0


@pytest.mark.parametrize("values", [[math.inf, -math.inf], [1.0, -math.inf, 2.0, math.inf], [1.0, math.nan, 2.0]])
def test_non_finite_values_give_nan(vector, values):
    m = vector(values)
    assert math.isnan(m.sum()) and math.isnan(m.mean())


def test_row_without_elements():
    m = Matrix([[]])
    assert m.sum() == 0.0 and math.copysign(1.0, m.sum()) == 1.0
    assert math.isnan(m.mean())


@pytest.mark.parametrize("rows", [[[1, 2], [3, 4]], [[1, 2, 3], [4, 5, 6]], [[1, 2], [3, 4], [5, 6]], [[], []]])
@pytest.mark.parametrize("method", ["sum", "mean"])
def test_other_shapes_are_refused(rows, method):
    m = Matrix(rows)
    before = snapshot(m)
    with pytest.raises(ValueError) as info:
        getattr(m, method)()
    assert str(info.value) == NOT_A_VECTOR
    assert snapshot(m) == before


def mixed_magnitudes(count, seed):
    """Random values whose sum depends on the order of the additions."""
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-12, 12) for _ in range(count)]


def test_long_vector_matches_the_sequential_loop_bit_for_bit(vector):
    values = mixed_magnitudes(100_000, seed=20240607)
    expected = sequential_sum(values)
    # The data must tell the orders apart, or the comparison would prove nothing.
    assert expected != math.fsum(values)
    assert expected != sequential_sum(reversed(values))
    assert expected != sequential_sum(values[0::2]) + sequential_sum(values[1::2])
    m = vector(values)
    assert m.sum().hex() == expected.hex()
    assert m.mean().hex() == (expected / len(values)).hex()


@pytest.mark.parametrize("method", ["sum", "mean"])
def test_takes_no_arguments(method):
    with pytest.raises(TypeError, match=rf"^{method}\(\): incompatible function arguments"):
        getattr(Matrix([[1.0]]), method)(0)
