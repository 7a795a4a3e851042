"""Plain-Python oracle for tavrel's numerical results.

Python floats are IEEE doubles and Python never fuses a multiply and an add,
so following the library's loop orders here gives its results to the last bit.
Matrices are lists of rows (lists of floats); every function returns new lists
and leaves its arguments alone. Faster kernels are checked against this file,
so it favours the plain order of operations over speed.
"""

import ctypes
import ctypes.util
import math
import struct

EPS = 1e-9  # equality tolerance and smallest pivot accepted by inverse()
DET_PIVOT_THRESHOLD = 1e-12

_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.pow.restype = ctypes.c_double
_libm.pow.argtypes = (ctypes.c_double, ctypes.c_double)
c_pow = _libm.pow  # math.pow raises where C's pow returns inf or NaN


def _map(a, f):
    return [[f(x) for x in row] for row in a]


def _zip_map(a, b, f):
    return [[f(x, y) for x, y in zip(ra, rb)] for ra, rb in zip(a, b)]


def add(a, b):
    return _zip_map(a, b, lambda x, y: x + y)


def sub(a, b):
    return _zip_map(a, b, lambda x, y: x - y)


def add_scalar(a, s):
    """Both `m + s` and `s + m`."""
    return _map(a, lambda x: x + s)


def sub_scalar(a, s):
    """`m - s`."""
    return _map(a, lambda x: x - s)


def scalar_sub(s, a):
    """`s - m`."""
    return _map(a, lambda x: s - x)


def mul_scalar(a, s):
    """Both `m * s` and `s * m`."""
    return _map(a, lambda x: x * s)


def div_scalar(a, s):
    """`m / s`: a product with the reciprocal, not a division per element."""
    return mul_scalar(a, 1.0 / s)


def matmul(a, b):
    """Each element one running sum from +0.0 over k ascending.

    Not sum(): since Python 3.12 it compensates float sums and so rounds differently.
    """
    columns = list(zip(*b))
    result = []
    for row in a:
        out = []
        for col in columns:
            total = 0.0
            for x, y in zip(row, col):
                total = total + x * y
            out.append(total)
        result.append(out)
    return result


def power(a, s):
    """Returns (result, number of warning lines written)."""
    if s == 1.0:
        return [list(row) for row in a], 0
    warnings = 0
    result = []
    for row in a:
        out = []
        for x in row:
            if s <= 0.0 and x == 0.0:
                warnings += 1
                out.append(x)
            else:
                out.append(c_pow(x, s))
        result.append(out)
    return result, warnings


def equal(a, b):
    if len(a) != len(b) or len(a[0]) != len(b[0]):
        return False
    # `not >` rather than `<=`: a NaN difference never makes them unequal.
    return all(not abs(x - y) > EPS for ra, rb in zip(a, b) for x, y in zip(ra, rb))


def transpose(a):
    return [list(col) for col in zip(*a)]


def identity(n):
    return [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]


def _pivot_row(rows, i):
    """Largest |rows[k][i]| for k >= i; the earliest wins ties, NaN never wins."""
    best = i
    for k in range(i + 1, len(rows)):
        if abs(rows[k][i]) > abs(rows[best][i]):
            best = k
    return best


def determinant(a):
    """LU with partial pivoting; 0.0 as soon as a column's pivot is below 1e-12."""
    lu = [list(row) for row in a]
    n = len(lu)
    swaps = 0
    for i in range(n):
        p = _pivot_row(lu, i)
        if abs(lu[p][i]) < DET_PIVOT_THRESHOLD:
            return 0.0
        if p != i:
            lu[i], lu[p] = lu[p], lu[i]
            swaps += 1
        pivot_row = lu[i]
        for j in range(i + 1, n):
            row = lu[j]
            m = row[i] / pivot_row[i]
            row[i] = m
            row[i + 1 :] = [x - m * u for x, u in zip(row[i + 1 :], pivot_row[i + 1 :])]
    det = -1.0 if swaps % 2 else 1.0
    for i in range(n):
        det = det * lu[i][i]
    return det


def inverse(a):
    """Gauss-Jordan on [A | I]; None when a chosen pivot is below EPS."""
    n = len(a)
    A = [list(row) for row in a]
    inv = identity(n)
    for i in range(n):
        p = _pivot_row(A, i)
        if abs(A[p][i]) < EPS:
            return None
        A[i], A[p] = A[p], A[i]
        inv[i], inv[p] = inv[p], inv[i]
        pivot_val = A[i][i]
        A[i] = [x / pivot_val for x in A[i]]
        inv[i] = [x / pivot_val for x in inv[i]]
        for k in range(n):
            if k == i:
                continue
            factor = A[k][i]
            A[k] = [x - r * factor for x, r in zip(A[k], A[i])]
            inv[k] = [x - r * factor for x, r in zip(inv[k], inv[i])]
    return inv


# Bit-for-bit comparison.


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def same_bits(x, y):
    """Identical doubles: -0.0 differs from +0.0; any NaN matches any NaN."""
    if math.isnan(x) or math.isnan(y):
        return math.isnan(x) and math.isnan(y)
    return bits(x) == bits(y)


def first_difference(actual, expected):
    """None when the two lists of rows match bit for bit, else a description."""
    if len(actual) != len(expected):
        return f"{len(actual)} rows, expected {len(expected)}"
    for i, (ra, re) in enumerate(zip(actual, expected)):
        if len(ra) != len(re):
            return f"row {i} has {len(ra)} elements, expected {len(re)}"
        for j, (x, y) in enumerate(zip(ra, re)):
            if not same_bits(x, y):
                return f"[{i}][{j}] is {x!r} ({x.hex()}), expected {y!r} ({y.hex()})"
    return None
