import collections

import pytest

from tavrelPy import Matrix

BAD_INDEX = "Index must be a tuple of two elements (row, col)"
CAST = "Unable to cast Python instance of type "


@pytest.fixture
def m():
    return Matrix([[1, 2], [3, 4]])


def test_read(m):
    assert (m[0, 1], m[1, 0], m[(1, 1)]) == (2.0, 3.0, 4.0)
    assert type(m[0, 0]) is float
    assert m[True, False] == 3.0
    Index = collections.namedtuple("Index", "row col")
    assert m[Index(1, 0)] == 3.0


def test_write_converts_and_keeps_shape(m):
    m[0, 1] = 7
    assert m[0, 1] == 7.0 and type(m[0, 1]) is float
    m[1, 1] = True
    assert m[1, 1] == 1.0
    m[1, 0] = float("nan")
    m[0, 0] = -0.0
    assert m[1, 0] != m[1, 0]
    assert str(m[0, 0]) == "-0.0"
    assert m.shape() == (2, 2)


@pytest.mark.parametrize(
    "index, error, message",
    [
        ((2, 0), IndexError, "Index out of bounds"),
        ((0, 2), IndexError, "Index out of bounds"),
        ((2, 2), IndexError, "Index out of bounds"),
        ((0, 0, 0), RuntimeError, BAD_INDEX),
        ((0,), RuntimeError, BAD_INDEX),
        ((), RuntimeError, BAD_INDEX),
        ((-1, 0), RuntimeError, CAST + "<class 'int'>"),
        ((0, -1), RuntimeError, CAST + "<class 'int'>"),
        ((5, -1), RuntimeError, CAST + "<class 'int'>"),
        ((2**64, 0), RuntimeError, CAST + "<class 'int'>"),
        ((0.0, 0), RuntimeError, CAST + "<class 'float'>"),
        ((1, 1.0), RuntimeError, CAST + "<class 'float'>"),
        (("0", 0), RuntimeError, CAST + "<class 'str'>"),
        ((None, 0), RuntimeError, CAST + "<class 'NoneType'>"),
        ((slice(0, 1), 0), RuntimeError, CAST + "<class 'slice'>"),
    ],
)
def test_failed_read_and_write_leave_matrix_unchanged(m, index, error, message):
    with pytest.raises(error) as info:
        m[index]
    assert str(info.value).startswith(message)
    with pytest.raises(error) as info:
        m[index] = 9.0
    assert str(info.value).startswith(message)
    assert [m[i, j] for i in range(2) for j in range(2)] == [1.0, 2.0, 3.0, 4.0]


@pytest.mark.parametrize("index", [0, [0, 1], slice(0, 1), None])
def test_index_must_be_a_tuple(m, index):
    with pytest.raises(TypeError, match=r"^__getitem__\(\): incompatible function arguments"):
        m[index]
    with pytest.raises(TypeError, match=r"^__setitem__\(\): incompatible function arguments"):
        m[index] = 1.0


def test_value_is_converted_before_the_index_is_checked(m):
    for index in [(0, 0), (9, 9), (0,)]:
        with pytest.raises(TypeError, match=r"^__setitem__\(\)"):
            m[index] = "x"
        with pytest.raises(TypeError):
            m[index] = None


def test_zero_column_matrix_has_no_valid_index():
    m = Matrix([[]])
    with pytest.raises(IndexError, match="^Index out of bounds$"):
        m[0, 0]


def test_no_iteration_or_deletion(m):
    with pytest.raises(TypeError):
        list(m)
    with pytest.raises(TypeError):
        for _ in m:
            pass
    with pytest.raises(AttributeError):
        del m[0, 0]
