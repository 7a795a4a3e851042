"""What is measured: each tavrel statement beside its numpy counterpart, on the same data, and the goals."""
import functools
from dataclasses import dataclass
from typing import Callable, Optional, Tuple

import numpy as np
from tavrelPy import Matrix

SIZES = (2, 4, 8, 64, 256, 1024)
SEED = 2024


@dataclass(frozen=True)
class Case:
    name: str
    tavrel: str  # statement timed for tavrelPy, over the names of data(n)
    numpy: str   # its numpy counterpart, doing the same work with the same result
    # For a result that is mostly the allocations of its rows: its rows and columns at n.
    result_shape: Optional[Callable[[int], Tuple[int, int]]] = None
    # Rows of that length holding what the statement reads, where fewer than the result's rows.
    source_rows: Optional[Callable[[int], int]] = None

    def floor_shape(self, n):
        """The floor's rows, columns and source rows at n."""
        rows, cols = self.result_shape(n)
        return rows, cols, rows if self.source_rows is None else self.source_rows(n)


def square(n):
    return n, n


# Each library gets its inputs in its own natural type (lists for tavrel, arrays for numpy),
# and every counterpart returns a new array where tavrel returns a new Matrix.
CASES = (
    Case("from_floats", "Matrix(rows)", "np.array(rows)"),
    Case("from_ints", "Matrix(int_rows)", "np.array(int_rows, dtype=float)"),  # both convert to doubles
    Case("from_array", "Matrix(a)", "a.copy()", square),
    Case("from_array_f", "Matrix(af)", "af.copy()", square),  # Fortran order in; numpy's copy is C-ordered too
    Case("from_array_int", "Matrix(ai)", "ai.astype(float)", square),
    Case("get", "m[i, j]", "a[i, j]"),
    Case("set", "m[i, j] = x", "a[i, j] = x"),  # writes the value already there: data stays shared
    Case("add", "m + m", "a + a", square),
    Case("add_int", "m + 2", "a + 2", square),
    Case("mul_scalar", "m * 2.5", "a * 2.5", square),
    Case("div_scalar", "m / 3.0", "a / 3.0", square),
    Case("pow", "m ** 2", "a ** 2"),
    # tavrel's == compares within an absolute 1e-9, so numpy makes the same test (not an exact
    # array_equal); an equal copy on the right keeps a same-object shortcut from being measured.
    Case("eq", "m == m2", "bool((abs(a - a2) <= 1e-9).all())"),
    Case("matmul", "m * m", "a @ a"),
    Case("transpose", "m.transpose()", "a.T.copy()", square),  # a.T alone is a view; tavrel copies
    Case("det", "m.determinant()", "np.linalg.det(a)"),
    Case("inv", "m.inverse()", "np.linalg.inv(a)"),
    Case("sum", "v.sum()", "va.sum()"),  # of a 1 x n vector
    Case("insertRow", "m.insertRow(row, idx)", "np.insert(a, idx, row_a, axis=0)", lambda n: (n + 1, n)),
    Case("hStack", "m.hStack(m)", "np.hstack((a, a))", lambda n: (n, 2 * n), lambda n: max(n // 2, 1)),
    Case("vStack", "m.vStack(m)", "np.vstack((a, a))", lambda n: (2 * n, n)),
    Case("extractMatrix", "m.extractMatrix((lo, hi), (lo, hi))", "a[lo:hi + 1, lo:hi + 1].copy()",
         lambda n: (max(n // 2, 1),) * 2),
)

# Goals for the median ratio tavrel time / numpy time, by sizes; "*" is every op not named,
# None means reported only. Sizes absent here have no goal.
FROM_ARRAYS = {"from_array": 2.0, "from_array_f": 2.0, "from_array_int": 2.0}
GOALS = (
    ((2, 4, 8), {"*": 1.0, "pow": None, **FROM_ARRAYS}),
    ((64, 256), {"*": 1.2, "pow": None, "matmul": 2.2, "from_floats": 1.0, "from_ints": 1.0, **FROM_ARRAYS}),
    ((1024,), {"*": 1.2, "pow": None, "matmul": 2.5, "det": 1.5, "inv": 1.5, "from_floats": 1.0, "from_ints": 1.0,
               **FROM_ARRAYS}),
)
# At these sizes a case with a result shape also has its allocation floor measured, and the
# call's fixed cost (its own time at n = FIXED_COST_N); it meets its goal against numpy, or
# takes at most FLOOR_GOAL times the floor plus the fixed cost, whichever is looser.
FLOOR_SIZES = (64, 256)
FLOOR_GOAL = 1.15
FIXED_COST_N = 2


@dataclass(frozen=True)
class Comparison:
    """Two tavrel statements on matrices of the same order, timed against each other."""
    name: str
    tavrel: str
    baseline: str
    sizes: tuple
    goal: float


COMPARISONS = (
    # A matrix found singular at its last column costs what an inverse that succeeds costs:
    # the failure is raised once, nothing is computed a second time to report it.
    Comparison("inv_fails_last", "try:\n    singular.inverse()\nexcept RuntimeError:\n    pass", "m.inverse()",
               (256, 1024), 1.1),
)


def goal(op, n):
    for sizes, limits in GOALS:
        if n in sizes:
            return limits.get(op, limits["*"])
    return None


@functools.cache
def data(n):
    """The names the statements use, for one size, from one fixed seed.

    The matrix is the identity plus uniform noise in [-1, 1) / n: strictly diagonally
    dominant, so well conditioned for det and inv, and its determinant stays finite
    (a plain n on the diagonal would overflow it at n = 1024).
    """
    rng = np.random.default_rng(SEED)
    rows = (np.eye(n) + rng.uniform(-1.0, 1.0, (n, n)) / n).tolist()
    int_rows = rng.integers(-100, 100, (n, n)).tolist()
    vector = [rng.uniform(-1.0, 1.0, n).tolist()]
    row = rng.uniform(-1.0, 1.0, n).tolist()
    middle = n // 2
    lo = n // 4  # the central block of n/2 x n/2 (1 x 1 for n = 2)
    return {
        "Matrix": Matrix, "np": np,
        "rows": rows, "int_rows": int_rows,
        "m": Matrix(rows), "m2": Matrix(rows), "a": np.array(rows), "a2": np.array(rows),
        "af": np.asfortranarray(rows), "ai": np.array(int_rows),
        "singular": Matrix(rows[:-1] + rows[:1]),  # the last row repeats the first
        "v": Matrix(vector), "va": np.array(vector),
        "row": row, "row_a": np.array(row), "idx": middle,
        "i": middle, "j": middle, "x": rows[middle][middle],
        "lo": lo, "hi": lo + n // 2 - 1,
    }
