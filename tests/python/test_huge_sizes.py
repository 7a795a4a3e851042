"""Sizes the standard containers cannot hold: clean exceptions, and the process goes on."""

import subprocess

import pytest

from matrix_helpers import PYTHON, address_space_limited
from tavrelPy import Matrix

LENGTH_ERROR = "cannot create std::vector larger than max_size()"


def assert_still_works():
    m = Matrix([[4.0, 7.0], [2.0, 6.0]])
    assert (m * m.inverse()).shape() == (2, 2)
    assert m.determinant() == 10.0


@pytest.mark.parametrize("rows, cols", [(2**62, 1), (1, 2**62), (2**62, 2**62), (2**64 - 1, 2**64 - 1)])
def test_sizes_beyond_the_containers_maximum_raise_value_error(rows, cols):
    with pytest.raises(ValueError) as info:
        Matrix(rows, cols, 0.0)
    assert str(info.value) == LENGTH_ERROR
    assert_still_works()


@pytest.mark.usefixtures("plain_allocator")
@pytest.mark.parametrize(
    "rows, cols",
    [
        (2**40, 2**40),  # the first row alone is 8 TiB
        (2**40, 1),  # the table of rows is 24 TiB
        (2**20, 2**20),  # rows of 8 MiB each, until the memory runs out part-way
    ],
)
def test_allocations_that_cannot_be_satisfied_raise_memory_error(rows, cols, resident_memory):
    before = resident_memory()
    with address_space_limited(2**30), pytest.raises(MemoryError):
        Matrix(rows, cols, 0.0)
    assert resident_memory() - before < 64 * 2**20  # what was allocated has been released
    assert_still_works()


# Each run makes the k-th allocation of the interpreter's allocators fail
# (and only that one), at every k the call reaches.
FAILED_ALLOCATION = """
import sys, _testcapi
from tavrelPy import Matrix
receiver = Matrix.__new__(Matrix)
held = [(i, i, i, i) for i in range(5000)]  # no spare tuple of four left: the call's own is allocated
_testcapi.set_nomemory(int(sys.argv[1]), int(sys.argv[1]) + 1)
try:
    Matrix.__init__(receiver, 2, 2, 1.0)
except MemoryError:
    pass
finally:
    _testcapi.remove_mem_hooks()
"""


def test_an_allocation_of_the_interpreter_that_fails_in_init_raises_memory_error():
    pytest.importorskip("_testcapi")
    for k in range(40):
        run = subprocess.run([*PYTHON, "-c", FAILED_ALLOCATION, str(k)], capture_output=True, text=True)
        assert run.returncode == 0, (k, run.stderr)
