import ctypes
import math
import struct

import pytest

from tavrelPy import Matrix

libc = ctypes.CDLL(None)


def c_format(x):
    """The C library's %g, the reference for the default stream format."""
    buf = ctypes.create_string_buffer(64)
    libc.snprintf(buf, len(buf), b"%g", ctypes.c_double(x))
    return buf.value.decode()


NEGATIVE_NAN = struct.unpack("<d", struct.pack("<Q", 0xFFF8000000000000))[0]


@pytest.mark.parametrize(
    "value, text",
    [
        (1.0, "1"),
        (0.5, "0.5"),
        (1 / 3, "0.333333"),
        (2 / 3, "0.666667"),
        (1.23456e5, "123456"),
        (1.234567e6, "1.23457e+06"),
        (1e6, "1e+06"),
        (9.999995e5, "1e+06"),
        (0.0001, "0.0001"),
        (0.00001, "1e-05"),
        (1e-07, "1e-07"),
        (-2.5, "-2.5"),
        (-0.0, "-0"),
        (math.inf, "inf"),
        (-math.inf, "-inf"),
        (math.nan, "nan"),
        (NEGATIVE_NAN, "-nan"),
        (1.0000001, "1"),
        (123456.5, "123456"),
        (1e300, "1e+300"),
        (5e-324, "4.94066e-324"),
    ],
)
def test_element_format_matches_c_general_format(value, text):
    assert c_format(value) == text
    assert str(Matrix([[value]])) == f"[\n  [{text}]\n]\n"


def test_layout_of_rows_and_columns():
    assert str(Matrix([[5]])) == "[\n  [5]\n]\n"
    assert str(Matrix([[1, 2.5, -3]])) == "[\n  [1, 2.5, -3]\n]\n"
    assert str(Matrix([[1, 2], [3, 4]])) == "[\n  [1, 2],\n  [3, 4]\n]\n"
    assert str(Matrix([[1], [2], [3]])) == "[\n  [1],\n  [2],\n  [3]\n]\n"
    assert str(Matrix([[]])) == "[\n  []\n]\n"
    assert str(Matrix([[], []])) == "[\n  [],\n  []\n]\n"
    assert str(Matrix(1, 2, 1e-7)) == "[\n  [1e-07, 1e-07]\n]\n"


def test_repr_wraps_the_text_form():
    assert repr(Matrix([[1, 2], [3, 4]])) == "Matrix([\n  [1, 2],\n  [3, 4]\n]\n)"
    m = Matrix(3, 4, 0.25)
    assert repr(m) == "Matrix(" + str(m) + ")"


def test_print_ends_with_an_empty_line(capsys):
    print(Matrix([[1.0]]))
    assert capsys.readouterr().out == "[\n  [1]\n]\n\n"


def test_large_matrix_text_is_complete():
    m = Matrix(50, 40, 1.5)
    lines = str(m).split("\n")
    assert len(lines) == 50 + 3
    assert lines[1] == "  [" + ", ".join(["1.5"] * 40) + "],"
    assert lines[50] == "  [" + ", ".join(["1.5"] * 40) + "]"
