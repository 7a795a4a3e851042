"""What an error raised inside the conversion of an argument does.

An ordinary Exception from __float__ or __index__ means that the argument
does not convert: the next overload is tried, and in the end the method
raises TypeError or the operator declines. KeyboardInterrupt, SystemExit,
GeneratorExit and MemoryError are no verdict on the argument: they end the
call unchanged (Ctrl-C during Matrix(rows) must not read as a type error).
Every call is made on a Matrix and on a subclass, whose calls take the
registered functions where Matrix's may take quicker routes."""

import operator

import pytest

from matrix_helpers import Plain
from tavrelPy import Matrix


class Raising:
    """Raises `error` from every number conversion."""

    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error

    def __index__(self):
        raise self.error


# Calls that convert `x` as an element, a scalar or a size or index; `cls` is Matrix or Plain.
CALLS = {
    "element": lambda cls, x: cls([[1.0, x]]),
    "row element": lambda cls, x: cls([[1.0]]).insertRow([x], 0),
    "size": lambda cls, x: cls(x, 1, 0.0),
    "fill value": lambda cls, x: cls(1, 1, x),
    "+": lambda cls, x: cls([[1.0]]) + x,
    "reflected -": lambda cls, x: x - cls([[1.0]]),
    "*": lambda cls, x: cls([[1.0]]) * x,
    "/": lambda cls, x: cls([[1.0]]) / x,
    "**": lambda cls, x: cls([[1.0]]) ** x,
    "index": lambda cls, x: cls([[1.0]])[x, 0],
    "assigned value": lambda cls, x: operator.setitem(cls([[1.0]]), (0, 0), x),
    "assigned index": lambda cls, x: operator.setitem(cls([[1.0]]), (0, x), 2.0),
    "insert position": lambda cls, x: cls([[1.0]]).insertCol(2.0, x),
    "range": lambda cls, x: cls([[1.0]]).extractMatrix((0, x), (0, 0)),
}

NOT_A_VERDICT = [KeyboardInterrupt(), SystemExit(3), GeneratorExit(), MemoryError("conversion")]


@pytest.mark.parametrize("cls", [Matrix, Plain])
@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
@pytest.mark.parametrize("error", NOT_A_VERDICT, ids=lambda e: type(e).__name__)
def test_an_interrupt_in_a_conversion_ends_the_call_unchanged(error, call, cls):
    with pytest.raises(BaseException) as raised:
        call(cls, Raising(error))
    assert raised.value is error


# The calls whose argument, failing to convert, leaves an overload chain or a
# method without a match (TypeError), and those the element access casts (RuntimeError).
ORDINARY_OUTCOMES = {name: (RuntimeError if name in ("index", "assigned index") else TypeError) for name in CALLS}


@pytest.mark.parametrize("cls", [Matrix, Plain])
@pytest.mark.parametrize("call, outcome", [(c, ORDINARY_OUTCOMES[n]) for n, c in CALLS.items()], ids=CALLS.keys())
@pytest.mark.parametrize("error", [ValueError("no"), ZeroDivisionError(), ArithmeticError(), RecursionError()],
                         ids=lambda e: type(e).__name__)
def test_an_ordinary_error_in_a_conversion_means_no_conversion(error, call, outcome, cls):
    with pytest.raises(outcome) as raised:
        call(cls, Raising(error))
    assert raised.value is not error


class LengthFailsAgain:
    """A sequence of `items` whose length can be asked once; asked again, it raises `error`."""

    def __init__(self, items, error):
        self.items, self.error, self.asked = items, error, False

    def __len__(self):
        if self.asked:
            raise self.error
        self.asked = True
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


SEQUENCE_CALLS = {
    "rows": lambda cls, seq: cls(seq([[1.0, 2.0]])),
    "row": lambda cls, seq: cls([seq([1.0, 2.0])]),
    "inserted row": lambda cls, seq: cls([[1.0, 2.0]]).insertRow(seq([3.0, 4.0]), 1),
    "inserted column": lambda cls, seq: cls([[1.0], [2.0]]).insertCol(seq([3.0, 4.0]), 0),
}


@pytest.mark.parametrize("cls", [Matrix, Plain])
@pytest.mark.parametrize("call", SEQUENCE_CALLS.values(), ids=SEQUENCE_CALLS.keys())
def test_an_error_from_a_sequences_length_ends_the_call_unchanged(call, cls):
    error = KeyError("length")
    with pytest.raises(KeyError) as raised:
        call(cls, lambda items: LengthFailsAgain(items, error))
    assert raised.value is error
