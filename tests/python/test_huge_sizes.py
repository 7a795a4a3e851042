"""Sizes the standard containers cannot hold: clean exceptions, and the process goes on."""

import pytest

from matrix_helpers import address_space_limited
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
