"""Calls on Matrix objects take quicker routes than calls on a subclass.

A Python subclass of Matrix gets the interpreter's generic type slots, which
reach the registered functions the ordinary way. Every call below is made
once on Matrix objects and once on equal objects of such a subclass; the
outcomes (result bits, exception class and message, NotImplemented) must
agree for every kind of operand, the unusual ones included.
"""

import fractions
import itertools
import math
import operator

import pytest

from matrix_helpers import Plain, address_space_limited, elements, outcome
from tavrelPy import Matrix


class FloatSubclass(float):
    pass


class IntSubclass(int):
    pass


class HasFloat:
    def __float__(self):
        return 2.5


class HasIndex:
    def __index__(self):
        return 1


def plain(x):
    """The same value with generic slots: matrices become Plain, the rest stays."""
    if type(x) is Matrix:
        return Plain(elements(x)) if x.shape()[1] else Plain([[]] * x.shape()[0])
    return x


def uninitialised():
    return Matrix.__new__(Matrix)


OPERANDS = [
    Matrix([[1.5, -2.0], [0.0, 4.0]]),
    Matrix([[1.0, 2.0, 3.0]]),
    Matrix([[]]),
    2.5, -0.0, math.nan, 3, 0, True, False, 2**1100, -(2**70),
    FloatSubclass(1.25), IntSubclass(2), HasFloat(), HasIndex(), fractions.Fraction(1, 3),
    "a", None, [1.0, 2.0], (1, 2),
]

BINARY = [operator.add, operator.sub, operator.mul, operator.truediv, operator.eq, operator.ne]


@pytest.mark.parametrize("op", BINARY, ids=lambda op: op.__name__)
def test_binary_operators_agree_with_the_generic_route(op):
    for a, b in itertools.product(OPERANDS, repeat=2):
        if not (isinstance(a, Matrix) or isinstance(b, Matrix)):
            continue
        assert outcome(lambda: op(a, b)) == outcome(lambda: op(plain(a), plain(b))), (a, b)


def test_operators_on_an_uninitialised_matrix_agree():
    m = Matrix([[1.0]])
    for op in BINARY:
        assert outcome(lambda: op(uninitialised(), m)) == outcome(lambda: op(Plain.__new__(Plain), plain(m)))
        assert outcome(lambda: op(m, uninitialised())) == outcome(lambda: op(plain(m), Plain.__new__(Plain)))


def test_mixed_with_a_subclass_operand():
    m, p = Matrix([[1.0, 2.0]]), Plain([[3.0, 4.0]])
    for op in BINARY:
        assert outcome(lambda: op(m, p)) == outcome(lambda: op(plain(m), p))
        assert outcome(lambda: op(p, m)) == outcome(lambda: op(p, plain(m)))


KEYS = [(0, 1), (1, 0), (2, 0), (0, 2), (-1, 0), (True, False), (0.0, 0), (0,), (0, 0, 0), (),
        (2**64, 0), [0, 1], 0, None, IntSubclass(1), (IntSubclass(1), 0)]
VALUES = [7.5, 7, True, -0.0, 2**1100, FloatSubclass(2.0), "x", None, fractions.Fraction(1, 4)]


def test_element_read_agrees():
    m = Matrix([[1.0, 2.0], [3.0, 4.0]])
    for key in KEYS:
        assert outcome(lambda: m[key]) == outcome(lambda: plain(m)[key]), key


def test_element_write_agrees():
    for key, value in itertools.product(KEYS, VALUES):
        m = Matrix([[1.0, 2.0], [3.0, 4.0]])
        p = plain(m)

        def write(target):
            target[key] = value
            return target

        assert outcome(lambda: write(m)) == outcome(lambda: write(p)), (key, value)


CONSTRUCTOR_ARGUMENTS = [
    ([[1.0, 2.0], [3.0, 4.0]],), ([[1, 2], [3, 4]],), (((1, 2.5), [3, -0.0]),), ([[True, 2.0]],),
    ([],), ([[]],), ([[], []],), ([[1, 2], [3]],), ([[2**1100]],), ([[FloatSubclass(1.5)]],),
    ([[IntSubclass(3)]],), ([[HasFloat()]],), (["ab"],), ("ab",), ([[None]],), ([[1.0]], 2),
    (2, 3, 0.5), (2, 3, 1), (0, 3, 1.0), (-1, 2, 0.0), (2.0, 2, 0.0), (),
]


@pytest.mark.parametrize("args", CONSTRUCTOR_ARGUMENTS, ids=repr)
def test_construction_agrees(args):
    assert outcome(lambda: Matrix(*args)) == outcome(lambda: Plain(*args))


def test_construction_by_keyword_and_second_init_agree():
    assert outcome(lambda: Matrix(container=[[1, 2]])) == outcome(lambda: Plain(container=[[1, 2]]))
    m, p = Matrix([[1.0]]), Plain([[1.0]])
    assert outcome(lambda: (m.__init__([[5.0]]), m)[1]) == outcome(lambda: (p.__init__([[5.0]]), p)[1])


METHOD_CALLS = [
    ("shape", (), {}), ("shape", (1,), {}), ("transpose", (), {}), ("transpose", (1,), {}),
    ("determinant", (), {}), ("inverse", (), {}), ("inverse", (), {"x": 1}), ("sum", (), {}), ("sum", (None,), {}),
    ("mean", (), {}),
    ("extractMatrix", ((0, 0), (0, 1)), {}), ("extractMatrix", ([0, 0], [1, 1]), {}),
    ("extractMatrix", ((0, 1), (0, 0)), {}), ("extractMatrix", ((1, 0), (0, 0)), {}),
    ("extractMatrix", ((0, -1), (0, 0)), {}), ("extractMatrix", ((0, 0.0), (0, 0)), {}),
    ("extractMatrix", ((0, 0, 0), (0, 0)), {}), ("extractMatrix", ((True, True), (0, 0)), {}),
    ("extractMatrix", (), {"rowSlice": (0, 0), "colSlice": (0, 1)}),
    ("extractMatrix", ((0, 0),), {"colSlice": (1, 1)}), ("extractMatrix", ((0, 0),), {}),
] + [
    (name, (other,), {})
    for name in ("hStack", "vStack")
    for other in (Matrix([[5.0], [6.0]]), Matrix([[5.0, -0.0]]), Matrix([[]]), Plain([[5.0, 6.0]]),
                  uninitialised(), None, [[5.0, 6.0]])
] + [("hStack", (), {}), ("vStack", (Matrix([[5.0, 6.0]]), 1), {}), ("vStack", (), {"other": Matrix([[1.0]])})] + [
    (name, (inserted, idx), {})
    for name in ("insertRow", "insertCol")
    for inserted in ([1.5, -0.0], [1, 2], (1, 2.5), [2.5], [], [True, 2.0], [FloatSubclass(1.0), 2.0],
                     [2**1100, 1.0], ["a", 1.0], 2.5, 3, -0.0, True, 2**1100, FloatSubclass(1.0), HasFloat(), "ab")
    for idx in (0, 1, 2, 5)
] + [
    (name, args, kwargs)
    for name, keyword in (("insertRow", "row"), ("insertCol", "col"))
    for args, kwargs in (((1.0, -1), {}), ((1.0, True), {}), ((1.0, 1.0), {}), ((1.0, IntSubclass(1)), {}),
                         ((1.0, HasIndex()), {}), ((1.0,), {}), ((1.0, 0, 0), {}), ((), {keyword: [1.0, 2.0], "idx": 0}),
                         (([1.0, 2.0],), {"idx": 1}))
]


@pytest.mark.parametrize(
    "shape_rows", [[[1.0, 2.0]], [[1.0], [2.0]], [[1.0, 2.0], [3.0, 4.0]], [[1.0, 2.0], [2.0, 4.0]], [[]], [[], []]],
    ids=repr,
)
def test_method_calls_agree(shape_rows):
    m = Matrix(shape_rows)
    for name, args, kwargs in METHOD_CALLS:
        assert outcome(lambda: getattr(m, name)(*args, **kwargs)) == outcome(
            lambda: getattr(plain(m), name)(*args, **kwargs)
        ), (name, args, kwargs)


def test_methods_called_through_the_class_agree():
    m = Matrix([[1.0, 2.0]])
    for name in ("shape", "transpose", "determinant", "inverse", "sum", "mean"):
        assert outcome(lambda: getattr(Matrix, name)(m)) == outcome(lambda: getattr(Matrix, name)(plain(m)))
        assert outcome(lambda: getattr(Matrix, name)(uninitialised())) == outcome(
            lambda: getattr(Matrix, name)(Plain.__new__(Plain))
        )
        assert outcome(lambda: getattr(Matrix, name)(3)) == outcome(lambda: getattr(Plain, name)(3))


@pytest.mark.usefixtures("plain_allocator")
def test_allocation_failures_agree():
    """Results that do not fit raise MemoryError at once on either route."""
    n = 2**24
    m, p = Matrix(1, n, 1.0), Plain(1, n, 1.0)  # 128 MiB each
    calls = [lambda x: x + x, lambda x: x * 2.0, lambda x: 2.0 - x, lambda x: x / 4.0, lambda x: x.transpose(),
             lambda x: x.extractMatrix((0, 0), (0, n - 1))]
    with address_space_limited(2**26):
        outcomes = [(outcome(lambda: call(m)), outcome(lambda: call(p))) for call in calls]
    for fast, registered in outcomes:
        assert fast == registered == ("raises", MemoryError, "std::bad_alloc")
