"""Small helpers shared by the Python tests."""

import ctypes
import ctypes.util
import re
import resource
import struct
import subprocess
import sys
from contextlib import contextmanager

from tavrelPy import Matrix

# A child interpreter for the scripts the tests run. On the free-threaded build
# importing tavrelPy turns the GIL on and warns so on stderr; that is checked
# in test_free_threading.py and kept out of the other children's output.
PYTHON = [sys.executable, "-W", "ignore:The global interpreter lock (GIL) has been enabled:RuntimeWarning"]


def clean_child_output(script):
    """What a child interpreter running `script` prints; it must end normally and print no error."""
    child = subprocess.run([*PYTHON, "-c", script], capture_output=True, text=True, timeout=120)
    assert (child.returncode, child.stderr) == (0, ""), child.stdout
    return child.stdout


# The C library, for its floating-point environment functions, and x86's
# values of the rounding modes.
libm = ctypes.CDLL(ctypes.util.find_library("m"))
ROUNDING_MODES = {"to nearest": 0x000, "downward": 0x400, "upward": 0x800, "toward zero": 0xC00}


@contextmanager
def rounding_mode(mode):
    """The calling thread rounds in `mode` while the block runs."""
    saved = libm.fegetround()
    libm.fesetround(mode)
    try:
        yield
    finally:
        libm.fesetround(saved)


def elements(m):
    """Every element of `m`, row by row, read through m[row, col]."""
    rows, cols = m.shape()
    return [[m[i, j] for j in range(cols)] for i in range(rows)]


def bits(rows):
    """Nested rows of numbers as exact hex texts: tells -0.0 from 0.0, and NaN equals NaN."""
    return [[float(x).hex() for x in row] for row in rows]


class Plain(Matrix):
    """A Python subclass: it gets the interpreter's generic type slots, so its
    calls reach the registered functions where Matrix's take the quicker routes."""


def exact(x):
    """A double's own bytes: tells -0.0 from 0.0, and one NaN payload from another."""
    return struct.pack("<d", x)


def outcome(call):
    """What a call does, in comparable form: result bits, exception class and
    message (Plain reads as Matrix, a default repr's address is left out), or value."""
    try:
        result = call()
    except Exception as error:  # the class and message are the outcome
        message = re.sub(r"<[\w.]+ object at 0x[0-9a-f]+>", "<object>", str(error))
        return ("raises", type(error), message.replace("Plain", "tavrelPy.Matrix"))
    if isinstance(result, Matrix):
        return ("matrix", result.shape(), [[exact(x) for x in row] for row in elements(result)])
    if isinstance(result, float):
        return ("float", exact(result))
    return ("value", type(result), result)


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
