"""Small helpers shared by the Python tests."""

import resource
import sys
from contextlib import contextmanager

# A child interpreter for the scripts the tests run. On the free-threaded build
# importing tavrelPy turns the GIL on and warns so on stderr; that is checked
# in test_free_threading.py and kept out of the other children's output.
PYTHON = [sys.executable, "-W", "ignore:The global interpreter lock (GIL) has been enabled:RuntimeWarning"]


def elements(m):
    """Every element of `m`, row by row, read through m[row, col]."""
    rows, cols = m.shape()
    return [[m[i, j] for j in range(cols)] for i in range(rows)]


def bits(rows):
    """Nested rows of numbers as exact hex texts: tells -0.0 from 0.0, and NaN equals NaN."""
    return [[float(x).hex() for x in row] for row in rows]


def snapshot(m):
    """Shape and exact elements of `m`, for checking that a call left it alone."""
    return m.shape(), bits(elements(m))


@contextmanager
def address_space_limited(headroom):
    """Caps this process's address space near its current size, so that an
    impossible allocation fails whatever the machine's overcommit policy."""
    with open("/proc/self/statm") as statm:
        current = int(statm.read().split()[0]) * resource.getpagesize()
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (current + headroom, hard))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
