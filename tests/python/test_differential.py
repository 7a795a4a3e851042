"""Random sequences of calls, valid and invalid, checked against behaviour_model.

Every call runs on the real module and on the model: results must agree to
the bit (signed zeros included, NaN by NaN-ness), failures in exception class
and message, and every operand must be unchanged afterwards, failed calls
included. Large matrices (up to 65, across the block sizes fast kernels use)
are drawn now and then; their elements come from a seeded generator so that
drawing them stays cheap. The number of sequences and their length come from
the hypothesis profile (see conftest.py).
"""

import collections
import math
import operator
import os
import random
import struct
import tempfile
from contextlib import contextmanager
from fractions import Fraction

import behaviour_model as model
from hypothesis import strategies as st
from hypothesis.stateful import RuleBasedStateMachine, initialize, rule

from random_matrices import STRUCTURES, structured_rows
from tavrelPy import Matrix

Pair = collections.namedtuple("Pair", "actual model")
Index = collections.namedtuple("Index", "row col")

SPECIALS = [0.0, -0.0, math.inf, -math.inf, math.nan, 5e-324, -5e-324, 2.2250738585072014e-308, -1e-310,
            1e300, -1e300, 1e-9, -1e-12, 1e-13, 0.1, 1 / 3]
TIES = [0.0, 1.0, -1.0, 1 / 3, -1 / 3, 0.1, -0.1, 3.0, -3.0]  # equal magnitudes that round differently
TINY = [0.0, 1e-12, -1e-12, 1e-13, 1e-9, -1e-9, 1e-10, 2e-9]  # at and around the pivot thresholds
BOUNDARY_SIZES = [7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65]
LARGEST_POOLED = 70  # larger results are checked but not operated on further (the model is slow)
POOL_LIMIT = 10
DRAWN_ELEMENTS_LIMIT = 16  # bigger matrices come from a seeded generator


def weighted(*options):
    """One of the strategies, each `weight` times as likely as a weight of 1."""
    return st.sampled_from([strategy for strategy, weight in options for _ in range(weight)]).flatmap(lambda s: s)


small_ints = st.integers(-3, 3).map(float)
floats = st.one_of(small_ints, st.sampled_from(SPECIALS), st.floats())
palettes = {
    "ints": small_ints,
    "ties": st.sampled_from(TIES),  # pivot ties whose order shows in the result bits
    "tiny": st.sampled_from(TINY),
    "floats": st.floats(-10, 10, allow_subnormal=True),
    "special": st.one_of(small_ints, st.sampled_from(SPECIALS)),
    "any": floats,
}
sizes = st.one_of(st.integers(1, 3), st.integers(1, 3), st.integers(1, 4), st.integers(1, 4),
                  st.sampled_from(BOUNDARY_SIZES))
numbers = st.one_of(floats, st.integers(-3, 3), st.booleans(), st.sampled_from([Fraction(1, 3), Fraction(-7, 2)]))
exponents = st.one_of(st.sampled_from([0, 0.0, -0.0, False, True, 1.0, -1, 2, 0.5, -0.5, math.nan, math.inf]), numbers)
WRONG_SCALARS = [None, 1j, 10**400]  # none converts to a double


# The same palettes for large matrices: element(rng, on_diagonal, size).
SEEDED_PALETTES = {
    "ints": lambda rng, diagonal, n: float(rng.randint(-3, 3)),
    "ties": lambda rng, diagonal, n: rng.choice(TIES),
    "tiny": lambda rng, diagonal, n: rng.choice(TINY),
    "floats": lambda rng, diagonal, n: rng.uniform(-1, 1) * 10.0 ** rng.randint(-6, 6),
    "special": lambda rng, diagonal, n: rng.choice(SPECIALS) if rng.random() < 0.05 else float(rng.randint(-3, 3)),
    "any": lambda rng, diagonal, n: struct.unpack("<d", rng.randbytes(8))[0],
    # diagonally dominant, so that large inverses succeed
    "dominant": lambda rng, diagonal, n: rng.uniform(-1, 1) + (n if diagonal else 0),
}


def seeded_rows(seed, palette, rows, cols):
    rng = random.Random(seed)
    element = SEEDED_PALETTES[palette]
    return [[element(rng, i == j, cols) for j in range(cols)] for i in range(rows)]


@st.composite
def row_lists(draw, rows=None, cols=None):
    rows = draw(sizes) if rows is None else rows
    cols = draw(weighted((st.just(rows), 2), (sizes, 2), (st.just(0), 1))) if cols is None else cols
    palette = draw(st.sampled_from(sorted(SEEDED_PALETTES)))
    if rows * cols <= DRAWN_ELEMENTS_LIMIT and palette in palettes:
        return [[draw(palettes[palette]) for _ in range(cols)] for _ in range(rows)]
    return seeded_rows(draw(st.integers(0, 2**32 - 1)), palette, rows, cols)


@st.composite
def near_copies(draw, m):
    """The rows of `m` with one element moved by about the equality tolerance."""
    rows = [list(row) for row in m.rows]
    i, j = draw(st.integers(0, m.nrows - 1)), draw(st.integers(0, m.ncols - 1))
    rows[i][j] += draw(st.sampled_from([1e-9, -1e-9, 1e-10, 2e-9, 5e-324]))  # exactly these where it was 0
    return rows


def pair_of(rows):
    return Pair(Matrix(rows), model.ModelMatrix(rows))


def python_spelling(rows, draw):
    """The same rows as lists or tuples, integral values as floats, ints or (0 and 1) bools."""
    number = draw(st.sampled_from([float, int, bool]))

    def spelled(x):
        if not x.is_integer() or math.copysign(1, x) < 0 and x == 0:  # -0.0 has no int spelling
            return x
        return bool(x) if number is bool and x in (0, 1) else x if number is float else int(x)

    outer, inner = draw(st.sampled_from([list, tuple])), draw(st.sampled_from([list, tuple]))
    return outer(inner(spelled(x) for x in row) for row in rows)


def bits_match(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or struct.pack("<d", a) == struct.pack("<d", b)
    return type(a) is type(b) and a == b


def elements_of(m):
    rows, cols = m.shape()
    return [[m[i, j] for j in range(cols)] for i in range(rows)]


def assert_matches(actual, expected):
    assert actual.shape() == (expected.nrows, expected.ncols)
    got = elements_of(actual)
    wrong = [(i, j, got[i][j], x) for i, row in enumerate(expected.rows) for j, x in enumerate(row)
             if not bits_match(got[i][j], x)]
    assert not wrong, f"(row, col, got, expected): {wrong[:5]}"


@contextmanager
def native_stdout():
    """Captures what native code writes to file descriptor 1."""
    captured = []
    saved = os.dup(1)
    with tempfile.TemporaryFile() as sink:
        os.dup2(sink.fileno(), 1)
        try:
            yield captured
        finally:
            os.dup2(saved, 1)
            os.close(saved)
            sink.seek(0)
            captured.append(sink.read().decode())


def actual_of(value):
    return value.actual if isinstance(value, Pair) else value


def model_of(value):
    return value.model if isinstance(value, Pair) else value


def without_nan_signs(text):
    return text.replace("-nan", "nan")


def outcome(call):
    try:
        return call(), None
    except Exception as error:  # noqa: BLE001 - every failure is compared with the model's
        return None, error


class CallSequences(RuleBasedStateMachine):
    def __init__(self):
        super().__init__()
        self.pool = []

    def check(self, actual_call, model_call, operands):
        """Runs one call on both sides and compares; tells whether it succeeded."""
        expected, expected_error = outcome(model_call)
        actual, error = outcome(actual_call)
        if expected_error is not None:
            assert type(error) is type(expected_error), f"raised {error!r}, expected {expected_error!r}"
            message = without_nan_signs(str(error))  # messages may quote a matrix's text
            if str(expected_error).startswith(model.CAST_ERROR_START):
                assert message.startswith(str(expected_error))
            else:
                assert message == str(expected_error)
        else:
            assert error is None, f"raised {error!r}, expected {expected!r}"
            self.compare(actual, expected)
        for operand in operands:
            assert_matches(operand.actual, operand.model)
        return error is None

    def compare(self, actual, expected):
        if isinstance(expected, model.ModelMatrix):
            assert type(actual) is Matrix
            assert_matches(actual, expected)
            if max(expected.nrows, expected.ncols) <= LARGEST_POOLED:
                self.pool.append(Pair(actual, expected))
                del self.pool[:-POOL_LIMIT]
        elif isinstance(expected, str):
            assert without_nan_signs(actual) == expected
        else:
            assert bits_match(actual, expected), f"got {actual!r}, expected {expected!r}"

    def call_method(self, name, target, args=(), kwargs=None):
        kwargs = kwargs or {}
        values = list(args) + list(kwargs.values())
        operands = [target] + [x for x in values if isinstance(x, Pair)]
        return self.check(
            lambda: getattr(target.actual, name)(*map(actual_of, args), **{k: actual_of(v) for k, v in kwargs.items()}),
            lambda: model.call(name, target.model, [model_of(x) for x in args], {k: model_of(v) for k, v in kwargs.items()}),
            operands,
        )

    def any_matrix(self, data):
        return data.draw(st.sampled_from(self.pool), label="operand")

    @initialize(rows=row_lists())
    def start(self, rows):
        self.pool.append(pair_of(rows))

    @rule(data=st.data())
    def construct(self, data):
        form = data.draw(st.sampled_from(["rows", "bad rows", "size", "no arguments"]))
        if form in ("rows", "bad rows"):
            container = python_spelling(data.draw(row_lists()), data.draw)
            if form == "bad rows":
                container = data.draw(st.sampled_from([
                    [], (), "ab", ["ab"], [[1.0], [2.0, 3.0]], [[], [1]], [[1.0, None]], [[10**400]], [[1j]],
                    list(container) + [list(container[0]) + [1.0]],
                ]))
            args, kwargs = ((), {"container": container}) if data.draw(st.booleans()) else ((container,), {})
        elif form == "size":
            dims = st.one_of(st.integers(0, 3), st.sampled_from([-1, 2.0, True, Fraction(5, 2), 2**64, "2", None]))
            values = [data.draw(dims), data.draw(dims), data.draw(st.one_of(numbers, st.sampled_from(WRONG_SCALARS)))]
            names = ["rows", "cols", "initialValue"]
            if data.draw(st.booleans()):
                del values[data.draw(st.integers(0, 2))], names[-1]  # one argument short
            split = data.draw(st.integers(0, len(values)))
            args, kwargs = tuple(values[:split]), dict(zip(names[split:], values[split:]))
        else:
            args, kwargs = (), {}
        self.check(lambda: Matrix(*args, **kwargs), lambda: model.call("__init__", None, args, kwargs), [])

    @rule(data=st.data())
    def reinitialise(self, data):
        target = self.any_matrix(data)
        args = data.draw(st.sampled_from([([[5.0]],), (2, 2, 0.0), ("junk",), ()]))
        self.call_method("__init__", target, args)

    @rule(data=st.data())
    def unary(self, data):
        target = self.any_matrix(data)
        name = data.draw(st.sampled_from(
            ["shape", "transpose", "determinant", "inverse", "sum", "mean", "__str__", "__repr__"]))
        args = data.draw(st.sampled_from([(), (), (), (1,)]))  # an extra argument fits no row
        self.call_method(name, target, args)

    @rule(data=st.data())
    def square(self, data):
        """Determinant and inverse on a square matrix, where pivoting matters."""
        # Structured matrices keep exact zeros to the end; 65 crosses the first panel of the elimination.
        structured = st.builds(structured_rows, st.integers(0, 2**32 - 1), st.one_of(sizes, st.just(65)),
                               st.sampled_from(STRUCTURES), st.booleans())
        target = data.draw(st.one_of(sizes.flatmap(lambda n: row_lists(n, n)), structured).map(pair_of),
                           label="square")
        self.pool.append(target)
        del self.pool[:-POOL_LIMIT]
        self.call_method("determinant", target)
        self.call_method("inverse", target)

    @rule(data=st.data())
    def binary(self, data):
        target = self.any_matrix(data)
        symbol = data.draw(st.sampled_from(list(model.SYMBOLS)))
        shape = (target.model.nrows, target.model.ncols)
        compatible_rows = target.model.ncols if symbol == "*" else shape[0]
        matrices = [(st.sampled_from(self.pool), 1), (st.just(target), 1)]
        if compatible_rows:
            matrices.append((row_lists(compatible_rows, None if symbol == "*" else shape[1]).map(pair_of), 3))
        if symbol in ("==", "!=") and shape[1]:
            matrices.append((near_copies(target.model).map(pair_of), 3))
        wrong = st.sampled_from(WRONG_SCALARS + ([] if symbol == "*" else ["a"]))
        if symbol in ("**", "/"):  # scalars only; anything else is declined
            other = data.draw(weighted((exponents if symbol == "**" else numbers, 6), (wrong, 1), *matrices[:2]),
                              label="other")
        else:
            other = data.draw(weighted((numbers, 3), (wrong, 1), *matrices), label="other")
        left, right = (target, other) if data.draw(st.booleans()) or isinstance(other, Pair) else (other, target)
        if isinstance(left, str):
            left, right = right, left  # a str on the left would handle the operator itself
        operands = [x for x in (left, right) if isinstance(x, Pair)]
        function = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
                    "**": operator.pow, "==": operator.eq, "!=": operator.ne}[symbol]
        with native_stdout() as printed:
            succeeded = self.check(lambda: function(actual_of(left), actual_of(right)),
                                   lambda: model.binary(symbol, model_of(left), model_of(right)), operands)
        warnings = model.power_warnings(left.model, model.to_float(right, True)) if symbol == "**" and succeeded else 0
        assert printed[0] == model.WARNING_LINE * warnings

    def index(self, data, target):
        rows, cols = target.model.nrows, target.model.ncols
        item = st.one_of(st.integers(0, max(rows, cols) + 1),
                         st.sampled_from([-1, 0.0, 1.0, True, False, Fraction(1, 1), "0", None, 2**64]))
        return data.draw(st.one_of(
            st.tuples(st.integers(0, rows - 1), st.integers(0, max(cols - 1, 0))),
            st.tuples(item, item),
            st.builds(Index, item, item),
            st.sampled_from([(), (0,), (0, 0, 0), 0, [0, 0], None]),
        ), label="index")

    @rule(data=st.data())
    def get_item(self, data):
        target = self.any_matrix(data)
        self.call_method("__getitem__", target, (self.index(data, target),))

    @rule(data=st.data())
    def set_item(self, data):
        target = self.any_matrix(data)
        value = data.draw(st.one_of(numbers, st.sampled_from(WRONG_SCALARS + ["x"])), label="value")
        self.call_method("__setitem__", target, (self.index(data, target), value))

    @rule(data=st.data())
    def insert(self, data):
        target = self.any_matrix(data)
        name = data.draw(st.sampled_from(["insertRow", "insertCol"]))
        length, limit = (target.model.ncols, target.model.nrows) if name == "insertRow" else \
            (target.model.nrows, target.model.ncols)
        vector = data.draw(st.one_of(
            st.integers(max(length - 1, 0), length + 1).flatmap(lambda n: st.lists(numbers, min_size=n, max_size=n)),
            st.just(tuple(float(i) for i in range(length))),
        ))
        value = data.draw(st.one_of(st.just(vector), numbers, st.sampled_from(WRONG_SCALARS + ["ab"])), label="value")
        idx = data.draw(st.one_of(st.integers(0, limit + 1), st.sampled_from([-1, 1.0, Fraction(3, 2), "0"])))
        vector_name, fill_name = {"insertRow": ("row", "rowVal"), "insertCol": ("col", "colVal")}[name]
        value_name = vector_name if isinstance(value, (list, tuple, str)) else fill_name
        if data.draw(st.sampled_from([False] * 3 + [True]), label="wrong keyword"):
            value_name = fill_name if value_name == vector_name else vector_name
        style = data.draw(st.sampled_from(["positional", "keywords", "idx keyword"]))
        if style == "positional":
            self.call_method(name, target, (value, idx))
        elif style == "keywords":
            self.call_method(name, target, (), {value_name: value, "idx": idx})
        else:
            self.call_method(name, target, (value,), {"idx": idx})

    @rule(data=st.data())
    def stack(self, data):
        target = self.any_matrix(data)
        name = data.draw(st.sampled_from(["hStack", "vStack"]))
        rows, cols = target.model.nrows, target.model.ncols
        fresh = row_lists(rows=rows) if name == "hStack" else row_lists(cols=cols)
        other = data.draw(weighted((st.sampled_from(self.pool), 2), (fresh.map(pair_of), 3),
                                   (st.sampled_from([None, 1.0, "ab"]), 1)), label="other")
        if data.draw(st.sampled_from([False] * 4 + [True]), label="by keyword"):
            self.call_method(name, target, (), {"arg0": other})
        else:
            self.call_method(name, target, (other,))

    @rule(data=st.data())
    def extract(self, data):
        target = self.any_matrix(data)

        def ranges(n):
            valid = st.integers(0, n - 1).flatmap(lambda a: st.tuples(st.just(a), st.integers(a, n - 1))) \
                if n else st.just((0, 0))
            any_ends = st.tuples(st.integers(0, n + 1), st.integers(0, n + 1))
            wrong = st.sampled_from([(0, 0, 0), (-1, 0), (0.0, 1), None, "ab", (0,)])
            picked = data.draw(st.one_of(valid, valid, any_ends, wrong))
            return list(picked) if isinstance(picked, tuple) and data.draw(st.booleans()) else picked

        row_range, col_range = ranges(target.model.nrows), ranges(target.model.ncols)
        style = data.draw(st.sampled_from(["positional", "keywords", "mixed"]))
        if style == "positional":
            self.call_method("extractMatrix", target, (row_range, col_range))
        elif style == "keywords":
            self.call_method("extractMatrix", target, (), {"colSlice": col_range, "rowSlice": row_range})
        else:
            self.call_method("extractMatrix", target, (row_range,), {"colSlice": col_range})

    @rule(rows=row_lists())
    def add_matrix(self, rows):
        self.pool.append(pair_of(rows))
        del self.pool[:-POOL_LIMIT]


TestCallSequences = CallSequences.TestCase
