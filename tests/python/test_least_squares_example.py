"""examples/least_squares.py prints exactly what the reference orders give."""

import pathlib
import runpy
import subprocess

import reference as ref
from matrix_helpers import PYTHON

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "least_squares.py"


def measurements():
    return runpy.run_path(str(EXAMPLE))["MEASUREMENTS"]


def reference_fit(points):
    X = [[1.0, x, y] for x, y, _ in points]
    t = [[temperature] for _, _, temperature in points]
    Xt = ref.transpose(X)
    # (Xt X)^-1 Xt t evaluated left to right, as Python evaluates the example
    coefficients = ref.matmul(ref.matmul(ref.inverse(ref.matmul(Xt, X)), Xt), t)
    residuals = ref.sub(ref.matmul(X, coefficients), t)
    return [row[0] for row in coefficients], max(abs(row[0]) for row in residuals)


def test_printed_fit_matches_reference_bit_for_bit():
    run = subprocess.run([*PYTHON, str(EXAMPLE)], capture_output=True, text=True, check=True)
    values = dict(line.split(" = ") for line in run.stdout.splitlines()[1:])
    coefficients, worst = reference_fit(measurements())
    printed = [float(values[name]) for name in ("c0", "c1", "c2")]
    assert ref.first_difference([printed], [coefficients]) is None
    assert ref.same_bits(float(values["largest residual"]), worst)
    assert run.stderr == ""
