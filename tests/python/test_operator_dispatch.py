"""Which operator row Python reaches: scalar conversion, reflected forms,
NotImplemented fallbacks, rebinding instead of in-place updates, hashing."""

import pytest

from matrix_helpers import elements, snapshot
from tavrelPy import Matrix


def sample():
    return Matrix([[1.5, -0.0], [3.0, 1e-300]])


class FloatLike:
    """A number of its own kind, converted through __float__."""

    def __float__(self):
        return 0.25


class IndexLike:
    """An integer of its own kind, converted through __index__."""

    def __index__(self):
        return 3


@pytest.mark.parametrize("number", [2, -3, True, 2**60 + 1, FloatLike(), IndexLike()], ids=repr)
def test_numbers_act_as_the_double_they_convert_to(number):
    m = sample()
    x = float(number)
    pairs = [
        (m + number, m + x),
        (number + m, x + m),
        (m - number, m - x),
        (number - m, x - m),
        (m * number, m * x),
        (number * m, x * m),
        (m / number, m / x),
        (m**number, m**x),
    ]
    for converted, direct in pairs:
        assert snapshot(converted) == snapshot(direct)
    assert snapshot(m) == snapshot(sample())


def test_scalar_on_either_side_of_commutative_operators_is_identical():
    m = Matrix([[0.1, -0.0, 7e300], [float("nan"), -2.5, 5e-324]])
    for s in (3, 0.7, -0.0, float("inf")):
        assert snapshot(s + m) == snapshot(m + s)
        assert snapshot(s * m) == snapshot(m * s)


@pytest.mark.parametrize(
    "call",
    [
        lambda m: m + "a",
        lambda m: m - "a",
        lambda m: "a" - m,
        lambda m: m * object(),
        lambda m: m / "a",
        lambda m: m ** "a",
        lambda m: 2**m,  # no reflected power
        lambda m: 2 / m,  # no reflected division
        lambda m: m**m,
        lambda m: m / m,
        lambda m: m + None,
        lambda m: m + [[1.0, 0.0], [0.0, 1.0]],  # a list is not converted to a Matrix
        lambda m: m + 10**400,  # too large for a double
    ],
)
def test_unsupported_operands_fall_back_to_pythons_type_error(call):
    m = sample()
    with pytest.raises(TypeError, match=r"^unsupported operand type\(s\)"):
        call(m)
    assert snapshot(m) == snapshot(sample())


@pytest.mark.parametrize(
    "method, argument",
    [
        ("__add__", "a"),
        ("__radd__", "a"),
        ("__sub__", None),
        ("__rsub__", [1.0]),
        ("__mul__", "a"),
        ("__rmul__", sample()),
        ("__truediv__", sample()),
        ("__pow__", sample()),
        ("__eq__", 3),
        ("__eq__", [[1.5, -0.0], [3.0, 1e-300]]),
    ],
)
def test_operator_rows_return_not_implemented(method, argument):
    assert getattr(sample(), method)(argument) is NotImplemented


def test_comparison_with_other_types_uses_identity():
    m = sample()
    assert (m == 3) is False and (3 == m) is False
    assert (m != 3) is True
    assert (m == None) is False  # noqa: E711 - the point is the fallback
    assert m == m


def test_no_in_place_or_missing_reflected_rows():
    for name in ("__iadd__", "__isub__", "__imul__", "__itruediv__", "__ipow__", "__rtruediv__", "__rpow__", "__ne__"):
        assert name not in vars(Matrix)


def test_augmented_assignment_rebinds_and_leaves_the_old_object():
    m = Matrix([[1.0, 2.0]])
    old = m
    m += 1
    assert m is not old
    assert elements(m) == [[2.0, 3.0]] and elements(old) == [[1.0, 2.0]]
    m -= old
    m *= Matrix([[2.0], [4.0]])
    m /= 4
    m **= 2
    assert elements(m) == [[2.25]]
    assert elements(old) == [[1.0, 2.0]]


def test_instances_are_unhashable():
    m = sample()
    assert Matrix.__hash__ is None
    with pytest.raises(TypeError):
        hash(m)
    with pytest.raises(TypeError):
        {m}
    with pytest.raises(TypeError):
        {m: 1}
