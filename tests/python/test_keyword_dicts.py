"""Keyword arguments stay what the caller passed while their conversions run.

pybind11's dispatcher reads keyword values out of the call's dict once per
overload and then holds them by borrowed references while it converts them,
and a conversion runs Python code, which finds every tracked dict through
gc.get_objects(). A conversion that cleared the dict (or put a value in it
for the next overload and cleared it after) used to free a value that the
next conversion then read. Each scenario runs in a child process, so that
freed memory read shows as the child's death or as a wrong result."""

import textwrap

from matrix_helpers import clean_child_output

PRELUDE = """
import gc
from tavrelPy import Matrix
"""


def run(script):
    return clean_child_output(PRELUDE + textwrap.dedent(script))


def test_a_conversion_that_clears_the_callers_keyword_dict_frees_nothing_the_call_uses():
    # Matrix.__init__(m, **kw) hands the dict made for the call to the function
    # as it is: it holds the only references to its values.
    output = run("""
        class ClearingIndex:
            def __index__(self):
                for o in gc.get_objects():
                    if type(o) is dict and o.get("cols") is self:
                        o.clear()
                return 2
        for call in (lambda m, kw: Matrix.__init__(m, **kw), lambda m, kw: m.__init__(**kw)):
            m = Matrix.__new__(Matrix)
            call(m, {"rows": 2, "cols": ClearingIndex(), "initialValue": float("1.25")})
            print(m.shape(), [m[i, j].hex() for i in range(2) for j in range(2)])
    """)
    assert output.splitlines() == [f"(2, 2) {[(1.25).hex()] * 4}"] * 2


def test_a_conversion_cannot_swap_the_keyword_arguments_of_the_next_overload():
    # The first overload's conversion swaps in the other overload's keywords,
    # held by the dict alone, and clears the dict in the second pass before the
    # other overload converts them. The call goes on with what the caller
    # passed, which fits neither overload.
    output = run("""
        class Number:
            def __float__(self):
                return 2.0
        def swapping(replace):
            calls = 0
            class Rows:
                def __len__(self):
                    nonlocal calls
                    calls += 1  # twice for each conversion
                    for o in gc.get_objects():
                        if type(o) is dict and o.get(replace[0]) is self:
                            if calls == 1:
                                del o[replace[0]]
                                o.update(replace[1]())
                            elif calls == 3:
                                o.clear()
                    return 2
                def __getitem__(self, i):
                    return "x"
            return Rows()
        calls = {
            "Matrix(container=...)": lambda: Matrix(container=swapping(
                ("container", lambda: {"rows": 2, "cols": 2, "initialValue": Number()}))),
            "insertRow(row=..., idx=...)": lambda: Matrix([[1.0, 2.0]]).insertRow(
                row=swapping(("row", lambda: {"rowVal": Number()})), idx=0),
            "insertCol(col=..., idx=...)": lambda: Matrix([[1.0], [2.0]]).insertCol(
                col=swapping(("col", lambda: {"colVal": Number()})), idx=0),
            "insertRow.__call__(m, row=..., idx=...)": lambda: Matrix.insertRow.__call__(
                Matrix([[1.0, 2.0]]), row=swapping(("row", lambda: {"rowVal": Number()})), idx=0),
        }
        for name, call in calls.items():
            try:
                result = call()
                print(name, "returned", result.shape())
            except TypeError as e:
                print(name, "TypeError", "incompatible" in str(e))
    """)
    assert output.splitlines() == [
        "Matrix(container=...) TypeError True",
        "insertRow(row=..., idx=...) TypeError True",
        "insertCol(col=..., idx=...) TypeError True",
        "insertRow.__call__(m, row=..., idx=...) TypeError True",
    ], output
