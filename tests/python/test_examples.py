"""The examples in examples/ run and print correct, exactly reproducible results.

Each printed number is compared bit for bit with the reference orders applied
to the example's own data, and checked against what the example claims
(exact residuals in rational arithmetic where that is possible)."""

import math
import re
import runpy
import subprocess
from fractions import Fraction
from pathlib import Path

import pytest

from matrix_helpers import PYTHON

import reference as ref

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def run_example(name):
    """(printed lines, the example's module globals)."""
    path = EXAMPLES / f"{name}.py"
    run = subprocess.run([*PYTHON, str(path)], capture_output=True, text=True, check=True)
    assert run.stderr == ""
    return run.stdout.splitlines(), runpy.run_path(str(path))


def printed_values(lines):
    """{name: text} from lines of the form "name = value" or "claim: value"."""
    return dict(re.split(r" = |: ", line, maxsplit=1) for line in lines)


def test_linear_system_currents():
    lines, example = run_example("linear_system")
    values = printed_values(lines)
    r, v = example["RESISTANCE"], [[volts] for volts in example["VOLTAGE"]]
    currents = ref.matmul(ref.inverse(r), v)
    printed = [[float(values[f"i{k + 1}"].removesuffix(" A"))] for k in range(len(v))]
    assert ref.first_difference(printed, currents) is None
    # The currents solve the circuit: the exact residual R i - v is tiny.
    for row, (volts,) in zip(r, v):
        residual = sum(Fraction(a) * Fraction(i) for a, (i,) in zip(row, printed)) - Fraction(volts)
        assert abs(residual) < 1e-14
    assert values["R * i == v"] == "True"


def test_markov_chain_stationary_distribution():
    lines, example = run_example("markov_chain")
    values = printed_values(lines)
    p, n = example["TRANSITIONS"], len(example["TRANSITIONS"])
    balance = ref.sub(ref.transpose(p), ref.identity(n))
    system = balance[: n - 1] + [[1.0] * n]
    right = [[0.0]] * (n - 1) + [[1.0]]
    pi = ref.transpose(ref.matmul(ref.inverse(system), right))
    printed = [[float(values[station]) for station in example["STATIONS"]]]
    assert ref.first_difference(printed, pi) is None
    total = 0.0
    for share in printed[0]:
        total = total + share
    assert ref.same_bits(float(values["sum"]), total)
    # A distribution that the chain leaves as it is, up to rounding.
    assert all(share > 0.0 for share in printed[0])
    assert abs(sum(map(Fraction, printed[0])) - 1) < 1e-15
    for j in range(n):
        flow_in = sum(Fraction(printed[0][i]) * Fraction(p[i][j]) for i in range(n))
        assert abs(flow_in - Fraction(printed[0][j])) < 1e-15
    assert values["pi * P == pi"] == "True"
    shares = [[1.0, 0.0, 0.0]]
    for _ in range(example["DAYS"]):
        shares = ref.matmul(shares, p)
    assert ref.equal(shares, pi)
    assert values[f"after {example['DAYS']} days from the Harbour == pi"] == "True"


def test_transform_2d_moves_every_corner():
    lines, example = run_example("transform_2d")
    corners, (sx, sy) = example["CORNERS"], example["SCALE"]
    angle = math.radians(example["ANGLE"])
    rotation = [[math.cos(angle), -math.sin(angle)], [math.sin(angle), math.cos(angle)]]
    transform = ref.matmul([[sx, 0.0], [0.0, sy]], rotation)
    points = [[x for x, _ in corners], [y for _, y in corners]]
    moved = ref.matmul(transform, points)
    expected_lines = [f"{corner} -> ({x!r}, {y!r})" for corner, x, y in zip(corners, *moved)]
    assert lines[: len(corners)] == expected_lines
    # Rotating keeps each corner's distance from the origin; scaling then stretches the axes.
    for (x, y), mx, my in zip(corners, *moved):
        assert math.isclose(math.hypot(mx / sx, my / sy), math.hypot(x, y), abs_tol=1e-15)
    values = printed_values(lines[len(corners):])
    determinant = float(values["area factor"])
    assert ref.same_bits(determinant, ref.determinant(transform))
    assert math.isclose(determinant, sx * sy, rel_tol=1e-15)
    assert ref.equal(ref.matmul(ref.inverse(transform), moved), points)
    assert values["inverse undoes it"] == "True"


@pytest.fixture(scope="module")
def demo_sections():
    """{title: the lines printed under it} of examples/demo.py."""
    lines, _ = run_example("demo")
    sections, title = {}, None
    for line in lines:
        if line.startswith("--- "):
            title = line[4:]
            sections[title] = []
        elif not line.startswith("=== "):
            sections[title].append(line)
    return sections


@pytest.mark.parametrize(
    ("title", "shown"),
    [
        ("a[2, 0]", "IndexError: Index out of bounds"),
        ("Matrix([[1, 2], [3]])", "ValueError: Inconsistent row sizes in matrix"),
        ("a + Matrix([[1, 2]])", "ValueError: Matrix dims don't align"),
        ("a / 0", "RuntimeError: Division by Zero"),
        ("Matrix([[1, 2], [2, 4]]).inverse()", "RuntimeError: Singular matrix"),
        ("a.insertRow([5, 6], 3)", "ValueError: Row index out of range"),
        ("a.vStack(Matrix([[5], [6]]))", "ValueError: Vertical stack requires alignment of no. of cols"),
        ("m.extractMatrix((2, 1), (0, 0))", "IndexError: Slice indices are out of bounds or invalid."),
        ("a.sum()", "ValueError: Sum can only be calculated for (K, 1) or (1, K) dim matrices"),
        ("a.insertRow([5, 6], -1) (no negative indices)",
         "TypeError: insertRow(): incompatible function arguments. The following argument types are supported:"),
    ],
)
def test_demo_shows_each_failure_with_its_message(demo_sections, title, shown):
    assert demo_sections[title] == [shown]


def test_demo_shows_the_power_warning_under_its_own_title(demo_sections):
    section = demo_sections["Matrix([[0, 4]]) ** -1 (a zero stays and a warning line is written)"]
    assert section == ["[WARNING]: Div by 0 occured", "[", "  [0, 0.25]", "]", ""]
