"""A long loop of every operation, failing calls included, keeps memory flat.

Matrices of 16 x 16 make any leaked result or working copy large: one leaked
matrix per call of a single operation would grow memory by over 10 MiB over
the loop, many times the allowed growth.
"""

import os

import pytest

from tavrelPy import Matrix

ROUNDS = 5000
ALLOWED_GROWTH = 2 * 2**20
N = 16


def calls(a, b, v):
    """Every row of the module once, with valid and with refused arguments."""
    square = [lambda: Matrix([[float(i * N + j) for j in range(N)] for i in range(N)]), lambda: Matrix(N, N, 0.5),
              lambda: a.shape(), lambda: a.transpose(), lambda: a.determinant(), lambda: a.inverse(),
              lambda: a.insertRow([1.0] * N, 3), lambda: a.insertRow(2.0, 0), lambda: a.insertCol([1.0] * N, N),
              lambda: a.insertCol(2, 1), lambda: a.hStack(b), lambda: a.vStack(b),
              lambda: a.extractMatrix((1, N - 2), [0, N - 1]), lambda: v.sum(), lambda: v.mean(),
              lambda: a[3, 4], lambda: a.__setitem__((3, 4), 2.5), lambda: a ** 2.0, lambda: a + b, lambda: a + 1,
              lambda: 1 + a, lambda: a - b, lambda: a - 1.5, lambda: 1.5 - a, lambda: a * b, lambda: a * 2,
              lambda: 2 * a, lambda: a / 3, lambda: a == b, lambda: a != b, lambda: str(a), lambda: repr(a)]
    refused = [lambda: Matrix([[1.0] * N, [1.0]]), lambda: Matrix(0, N, 1.0), lambda: Matrix("x"),
               lambda: Matrix(N, -1, 0.0), lambda: v.inverse(), lambda: Matrix([[0.0] * N] * N).inverse(),
               lambda: v.determinant(), lambda: Matrix([[]]).transpose(), lambda: a.insertRow([1.0], 0),
               lambda: a.insertRow(1.0, N + 1), lambda: a.insertCol([1.0] * N, N + 1), lambda: a.insertCol("x", 0),
               lambda: a.hStack(v.transpose()), lambda: a.vStack(v), lambda: a.hStack(None),
               lambda: a.extractMatrix((0, N), (0, 0)), lambda: a.extractMatrix((0, 1, 2), (0, 0)),
               lambda: a.sum(), lambda: a.mean(), lambda: a[N, 0], lambda: a[0, -1], lambda: a[0],
               lambda: a[0, 0, 0], lambda: a.__setitem__((0, 0), "x"), lambda: a + v, lambda: a - v,
               lambda: a * a.insertRow(0.0, 0), lambda: a / 0, lambda: a + "x", lambda: a ** a, lambda: 2 / a,
               lambda: a.shape(1)]
    return square, refused


def run_all(a, b, v):
    square, refused = calls(a, b, v)
    for call in square:
        call()
    for call in refused:
        with pytest.raises((ValueError, TypeError, IndexError, RuntimeError)):
            call()


@pytest.mark.usefixtures("plain_allocator")
def test_every_operation_in_a_long_loop_keeps_memory_flat(resident_memory):
    a = Matrix([[float((i * 7 + j * 3) % 11) + (N if i == j else 0) for j in range(N)] for i in range(N)])
    b = Matrix(N, N, 0.25)
    v = Matrix([[float(i)] for i in range(N)])
    devnull = os.open(os.devnull, os.O_WRONLY)
    saved = os.dup(1)
    os.dup2(devnull, 1)  # silences nothing today, but keeps any power warning out of the output
    try:
        for _ in range(200):  # let the allocators reach their steady state
            run_all(a, b, v)
        before = resident_memory()
        for _ in range(ROUNDS):
            run_all(a, b, v)
        growth = resident_memory() - before
    finally:
        os.dup2(saved, 1)
        os.close(saved)
        os.close(devnull)
    print(f"resident memory grew by {growth / 2**10:.0f} KiB over {ROUNDS} rounds")
    assert growth < ALLOWED_GROWTH
