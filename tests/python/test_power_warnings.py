"""The power operator's warning lines go to the process's own standard output,
past Python's sys.stdout: a child process shows what really reaches it."""

import json
import subprocess

import pytest

from matrix_helpers import PYTHON

import reference as ref
from random_matrices import random_rows

WARNING = "[WARNING]: Div by 0 occured"

# The child redirects sys.stdout around the power and reports, on stderr, what
# the redirect caught; whatever it prints itself goes to stdout afterwards.
CHILD = """
import contextlib, io, json, sys
from tavrelPy import Matrix
rows, exponent = json.loads(sys.argv[1])
caught = io.StringIO()
with contextlib.redirect_stdout(caught):
    Matrix(rows) ** exponent
print("redirect caught", repr(caught.getvalue()), file=sys.stderr)
print("child done")
"""


def run_power(rows, exponent):
    child = subprocess.run(
        [*PYTHON, "-c", CHILD, json.dumps([rows, exponent])],
        capture_output=True,
        text=True,
        check=True,
    )
    return child.stdout.splitlines(), child.stderr


@pytest.mark.parametrize(
    "rows, exponent, warnings",
    [
        ([[0, 2]], 0, 1),
        ([[0, 4], [0, -0.0]], -1, 3),
        ([[0, 3]], 2, 0),
        ([[0, 0], [-0.0, 5]], 1, 0),
        ([[0, 0], [-0.0, 5]], 1.0000000000000002, 0),
        ([[0, 0], [-0.0, 5]], -0.0, 3),
        ([[0, float("nan")]], float("nan"), 0),
        (random_rows("warnings", 12, 10, "small_int"), -2, None),
    ],
)
def test_one_line_per_zero_on_native_stdout(rows, exponent, warnings):
    if warnings is None:
        warnings = ref.power(rows, exponent)[1]
        assert warnings > 1
    lines, stderr = run_power(rows, exponent)
    assert lines == [WARNING] * warnings + ["child done"]
    assert stderr == "redirect caught ''\n"
