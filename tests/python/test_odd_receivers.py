"""Every registered row called with an object that holds no matrix: None, or
an object whose __init__ never ran (of the class or of a subclass), as the
receiver and as the matrix operand. Each call fails as an argument that does
not convert fails, and never reaches native code: a crash or a read of
uninitialised memory would end the child process that makes the call."""

import subprocess

import pytest

from matrix_helpers import PYTHON

ODD_OBJECTS = {
    "None": "None",
    "uninitialised": "Matrix.__new__(Matrix)",
    "uninitialised subclass": "Sub.__new__(Sub)",
}

# (call with R for the odd object and M for a matrix, what the call gives). A
# method raises TypeError; an operator method declines with NotImplemented,
# so that the operator itself raises TypeError, and == falls back to identity.
CALLS = [
    ("Matrix.shape(R)", "TypeError"),
    ("Matrix.transpose(R)", "TypeError"),
    ("Matrix.determinant(R)", "TypeError"),
    ("Matrix.inverse(R)", "TypeError"),
    ("Matrix.insertRow(R, [1.0, 2.0], 0)", "TypeError"),
    ("Matrix.insertRow(R, 1.0, 0)", "TypeError"),
    ("Matrix.insertCol(R, [1.0, 2.0], 0)", "TypeError"),
    ("Matrix.insertCol(R, 1.0, 0)", "TypeError"),
    ("Matrix.hStack(R, M)", "TypeError"),
    ("M.hStack(R)", "TypeError"),
    ("Matrix.vStack(R, M)", "TypeError"),
    ("M.vStack(R)", "TypeError"),
    ("Matrix.extractMatrix(R, (0, 0), (0, 0))", "TypeError"),
    ("Matrix.sum(R)", "TypeError"),
    ("Matrix.mean(R)", "TypeError"),
    ("Matrix.__getitem__(R, (0, 0))", "TypeError"),
    ("R[0, 0]", "TypeError"),
    ("Matrix.__setitem__(R, (0, 0), 1.0)", "TypeError"),
    ("operator.setitem(R, (0, 0), 1.0)", "TypeError"),
    ("Matrix.__str__(R)", "TypeError"),
    ("Matrix.__pow__(R, 2.0)", "NotImplemented"),
    ("R ** 2.0", "TypeError"),
    ("Matrix.__truediv__(R, 2.0)", "NotImplemented"),
    ("R / 2.0", "TypeError"),
    ("Matrix.__eq__(R, M)", "NotImplemented"),
    ("Matrix.__eq__(M, R)", "NotImplemented"),
    ("R == M", "False"),
    ("M == R", "False"),
] + [
    call
    for op, name in [("+", "add"), ("-", "sub"), ("*", "mul")]
    for call in [
        (f"Matrix.__{name}__(R, M)", "NotImplemented"),
        (f"Matrix.__{name}__(M, R)", "NotImplemented"),
        (f"Matrix.__{name}__(R, 2.0)", "NotImplemented"),
        (f"Matrix.__r{name}__(R, 2.0)", "NotImplemented"),
        (f"R {op} M", "TypeError"),
        (f"M {op} R", "TypeError"),
        (f"R {op} 2.0", "TypeError"),
        (f"2.0 {op} R", "TypeError"),
    ]
]

CHILD = """
import operator
from tavrelPy import Matrix
class Sub(Matrix):
    pass
M = Matrix([[1.0, 2.0], [3.0, 4.0]])
R = {odd}
try:
    result = {call}
except TypeError:
    print("TypeError")
else:
    print(result if result is NotImplemented or result is False else "returned " + repr(result))
print(M.shape(), M[1, 1])  # the process and the matrix operand live on
"""


def run_child(odd, call):
    return subprocess.run([*PYTHON, "-c", CHILD.format(odd=odd, call=call)],
                          capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("odd", ODD_OBJECTS.values(), ids=ODD_OBJECTS.keys())
@pytest.mark.parametrize("call, outcome", CALLS, ids=[call for call, _ in CALLS])
def test_an_object_without_a_matrix_is_refused(odd, call, outcome):
    child = run_child(odd, call)
    assert child.returncode == 0, child.stderr
    assert child.stdout == f"{outcome}\n(2, 2) 4.0\n"


@pytest.mark.parametrize("call", ["Matrix.__init__(R, [[1.0]])", "Matrix.__init__(R, 2, 2, 0.0)"])
def test_init_refuses_none(call):
    child = run_child("None", call)
    assert child.returncode == 0, child.stderr
    assert child.stdout == "TypeError\n(2, 2) 4.0\n"


@pytest.mark.parametrize("odd", ["uninitialised", "uninitialised subclass"])
def test_init_completes_an_uninitialised_object(odd):
    child = run_child(ODD_OBJECTS[odd], "(R.__init__([[5.0, -0.0]]), R.shape(), R[0, 1], R + R == R * 2.0)")
    assert child.returncode == 0, child.stderr
    assert child.stdout == "returned (None, (1, 2), -0.0, True)\n(2, 2) 4.0\n"


def test_repr_answers_for_an_object_without_a_matrix():
    """A refused call's message quotes the repr of its arguments: for an object
    whose __init__ never ran that is Python's default repr, not another refusal
    (whose message would quote the object again, and so on without end)."""
    script = (
        "from tavrelPy import Matrix\n"
        "class Sub(Matrix):\n"
        "    pass\n"
        "for R in (Matrix.__new__(Matrix), Sub.__new__(Sub)):\n"
        "    print(repr(R).split(' object at 0x')[0], Matrix.__repr__(R) == repr(R))\n"
        "    try:\n"
        "        Matrix.shape(R)\n"
        "    except TypeError as error:\n"
        "        print(str(error).endswith('Invoked with: ' + repr(R)))\n"
        "try:\n"
        "    Matrix.__repr__(None)\n"
        "except TypeError:\n"
        "    print('TypeError')\n"
    )
    child = subprocess.run([*PYTHON, "-c", script], capture_output=True, text=True, timeout=60)
    assert (child.returncode, child.stderr) == (0, "")
    assert child.stdout == "<tavrelPy.Matrix True\nTrue\n<__main__.Sub True\nTrue\nTypeError\n"
