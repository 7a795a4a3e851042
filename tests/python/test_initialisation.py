"""A Matrix object is initialised at most once, whatever route reaches
__init__ and whenever it does: a second __init__ returns None and leaves the
matrix alone, and an __init__ re-entered from inside the conversion of its
own arguments leaves the object with the inner call's matrix. Each scenario
runs in a child process, so that freed memory read or written, or pybind11
aborting on an instance it does not know, shows as the child's death."""

import textwrap

import pytest

from matrix_helpers import clean_child_output

PRELUDE = """
import gc
import numpy as np
from tavrelPy import Matrix

class Sub(Matrix):
    pass

class SubWithInit(Sub):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)

# Every way to call Matrix.__init__ on an object R, the rest its arguments;
# "super" for objects of Sub and its subclasses only.
ROUTES = {
    "unbound": lambda R, *a, **k: Matrix.__init__(R, *a, **k),
    "bound": lambda R, *a, **k: R.__init__(*a, **k),
    "tp_call": lambda R, *a, **k: Matrix.__init__.__func__.__call__(R, *a, **k),
    "type call": lambda R, *a, **k: type(Matrix.__init__.__func__).__call__(Matrix.__init__.__func__, R, *a, **k),
    "super": lambda R, *a, **k: super(Sub, R).__init__(*a, **k),
}

def routes_for(R):
    return {name: route for name, route in ROUTES.items() if name != "super" or isinstance(R, Sub)}

def elements(m):
    rows, cols = m.shape()
    return [[m[i, j].hex() for j in range(cols)] for i in range(rows)]
"""


def run(script):
    return clean_child_output(PRELUDE + textwrap.dedent(script))


# Objects that hold a matrix, made by every route that makes one.
RECEIVERS = {
    "list": "Matrix([[1.0, 2.0], [3.0, 4.0]])",
    "tuple": "Matrix(((1.0, 2.0), (3.0, 4.0)))",
    "array": "Matrix(np.array([[1.0, 2.0], [3.0, 4.0]]))",
    "int array": "Matrix(np.array([[1, 2], [3, 4]]))",
    "keyword": "Matrix(container=[[1.0, 2.0], [3.0, 4.0]])",
    "converted": "Matrix([[1, 2], [3, 4]])",
    "size": "Matrix(2, 2, 1.0)",
    "operator result": "Matrix([[0.5, 1.0], [1.5, 2.0]]) * 2.0",
    "method result": "Matrix([[1.0, 3.0], [2.0, 4.0]]).transpose()",
    "registered result": "Matrix.__mul__(Matrix([[0.5, 1.0], [1.5, 2.0]]), 2)",
    "subclass": "Sub([[1.0, 2.0], [3.0, 4.0]])",
    "subclass with __init__": "SubWithInit([[1.0, 2.0], [3.0, 4.0]])",
}

# What a second __init__ may be given: arguments that convert, that do not, and keywords.
SECOND_ARGUMENTS = ['[[7.0]]', '"no such overload"', '1, 1, 7.0', 'container=[[7.0]]', '', 'None, None, None, None']


@pytest.mark.parametrize("receiver", RECEIVERS.values(), ids=RECEIVERS.keys())
def test_a_second_init_does_nothing(receiver):
    output = run(f"""
        for route_name, route in routes_for({receiver}).items():
            for arguments in {SECOND_ARGUMENTS!r}:
                R = {receiver}
                before = elements(R)
                result = eval("route(R, " + arguments + ")")
                gc.collect()
                junk = [Matrix([[float(i)] * 3] * 3) for i in range(50)]  # reuses what a free released
                print(route_name, arguments, result, elements(R) == before == elements(R + 0.0))
    """)
    lines = output.splitlines()
    assert len(lines) >= len(SECOND_ARGUMENTS) * 4
    assert all(line.endswith(" None True") for line in lines), output


ROUTE_AND_KIND = [(route, "Matrix") for route in ["unbound", "bound", "tp_call", "type call"]] + [("super", "Sub")]


@pytest.mark.parametrize("route, kind", ROUTE_AND_KIND)
def test_init_from_a_conversion_of_an_operand_leaves_the_matrix(route, kind):
    """An operand's __float__ re-initialises the matrix that the operation
    reads, then allocates: the operation still sees the matrix it was given."""
    output = run(f"""
        x = {kind}([[1.0, 2.0], [3.0, 4.0]])
        class G:
            def __float__(self):
                ROUTES["{route}"](x, [[9.0]])
                ROUTES["{route}"](x, "not a container")
                junk = [Matrix([[9.0] * 2] * 2) for _ in range(100)]
                return 0.5
        for call in (lambda: x + G(), lambda: x * G(), lambda: x.insertRow(G(), 0), lambda: Matrix.__rsub__(x, G())):
            print(elements(call()))
        print(elements(x))
    """)
    assert output.splitlines()[-1] == str([[x.hex() for x in row] for row in [[1.0, 2.0], [3.0, 4.0]]])
    assert output.splitlines()[0] == str([[x.hex() for x in row] for row in [[1.5, 2.5], [3.5, 4.5]]])


RE_ENTRIES = {
    # The inner call runs from the conversion of an element (the second pass of overload resolution).
    "element": "[[Inner(float)]]",
    # From the length of the container, asked for in both passes.
    "length": "Inner(len)",
    # From the conversion of a size.
    "size": "(Inner(int), 1, 2.0)",
}


@pytest.mark.parametrize("entry", RE_ENTRIES.values(), ids=RE_ENTRIES.keys())
@pytest.mark.parametrize("outer, kind", ROUTE_AND_KIND + [("unbound", "Sub")])
def test_an_init_inside_the_conversion_of_its_own_arguments(outer, kind, entry):
    """The inner __init__ gives the object its matrix; the outer one then finds
    it initialised and does nothing. Nothing aborts when the object dies."""
    output = run(f"""
        m = {kind}.__new__({kind})
        class Inner:
            def __init__(self, kind):
                self.kind = kind
            def __float__(self):
                Matrix.__init__(m, [[1.0, -0.0]])
                return 5.0
            def __index__(self):
                Matrix.__init__(m, [[1.0, -0.0]])
                return 1
            def __len__(self):
                Matrix.__init__(m, [[1.0, -0.0]])
                return 1
            def __getitem__(self, i):
                if i >= 1:
                    raise IndexError(i)
                return [5, 6]  # ints: the first pass fails, the size constructor is tried
        arguments = {entry}
        if not isinstance(arguments, tuple):
            arguments = (arguments,)
        print(ROUTES["{outer}"](m, *arguments))
        print(elements(m))
        del m
        gc.collect()
        print("alive", elements(Matrix([[2.0]])))
    """)
    assert output.splitlines() == ["None", str([[(1.0).hex(), (-0.0).hex()]]), f"alive [['{(2.0).hex()}']]"]


def test_a_failed_init_leaves_the_object_uninitialised():
    output = run("""
        for route_name, route in ROUTES.items():
            m = Sub.__new__(Sub)
            for bad in ("no such overload", [[1.0], [1.0, 2.0]], [[float("nan")]] * 0):
                try:
                    route(m, bad)
                except (TypeError, ValueError) as error:
                    pass
            try:
                m.shape()
            except TypeError:
                route(m, [[3.0]])
                print(route_name, elements(m))
    """)
    assert output.splitlines() == [f"{route} [['{(3.0).hex()}']]" for route in
                                   ["unbound", "bound", "tp_call", "type call", "super"]]


def test_the_object_an_init_constructs_into_is_never_left_holding_the_matrix():
    """The registered __init__ constructs into an object of its own, and a
    conversion can reach that object: gc.get_objects() finds the argument
    tuple that holds it. Taken there, it holds no matrix afterwards (so it
    cannot reach the one its receiver got, which dies with the receiver), and
    initialising it meanwhile leaves the receiver with its own arguments' matrix."""
    output = run("""
        taken = []
        class Grab:
            def __init__(self, reinitialise):
                self.reinitialise = reinitialise
            def __float__(self):
                for o in gc.get_objects():
                    if type(o) is tuple and len(o) == 2 and o[1] is rows and type(o[0]) is Matrix and o[0] is not R:
                        taken.append(o[0])
                        if self.reinitialise:
                            Matrix.__init__(o[0], [[9.0]])
                return 1.0
        # Matrix(rows) is left out when re-initialising: its receiver, which Python
        # cannot tell from the other object, would be re-initialised too.
        for reinitialise in (False, True):
            makes = (lambda: Sub(rows), lambda: Matrix.__init__(R, rows) or R)
            for make in makes if reinitialise else (lambda: Matrix(rows),) + makes:
                R = Matrix.__new__(Matrix)
                rows = [[Grab(reinitialise), 2.0]]
                taken.clear()
                m = make()
                print(elements(m))
                others = [o for o in taken if o is not m]
                del m, R
                gc.collect()
                junk = [Matrix([[7.0, 7.0]]) for _ in range(50)]
                for o in others:
                    try:
                        o[0, 1] = 123.0
                    except TypeError:
                        pass
                print(len(others) > 0, all(j[0, 1] == 7.0 for j in junk))
    """)
    expected = [str([[(1.0).hex(), (2.0).hex()]]), "True True"] * 5
    assert output.splitlines() == expected, output
