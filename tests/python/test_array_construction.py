"""Matrix(a) for numpy arrays: what the array's buffer gives must be exactly
what the registered constructor makes of the same object.

A Python subclass of Matrix takes the registered route, which walks the
array as a sequence of rows of numpy scalars; Matrix itself reads an exact
ndarray's buffer. Both must agree to the bit (NaN payloads included), and in
the class and message of every error, for every dtype, layout, shape and
array-like object below.
"""

import platform
import subprocess

import pytest

from matrix_helpers import PYTHON, ROUNDING_MODES, Plain, address_space_limited, bits, elements, outcome, rounding_mode
from tavrelPy import Matrix

np = pytest.importorskip("numpy")

# numpy's own warnings on the way, the same on both routes: a complex scalar
# converted to a float, np.matrix made at all, a masked element read.
pytestmark = [
    pytest.mark.filterwarnings("ignore:Casting complex values to real discards the imaginary part"),
    pytest.mark.filterwarnings("ignore:the matrix subclass is not the recommended way"),
    pytest.mark.filterwarnings("ignore:Warning. converting a masked element to nan"),
]


def assert_routes_agree(container):
    fast, registered = outcome(lambda: Matrix(container)), outcome(lambda: Plain(container))
    assert fast == registered
    return fast


def special_values(dtype, shape):
    """Values that show a wrong conversion: extremes, signed zeros, NaN payloads, subnormals."""
    dtype = np.dtype(dtype)
    count = int(np.prod(shape))
    if dtype.kind == "f":
        info = np.finfo(dtype)
        pool = np.array([0.0, -0.0, 1.5, -2.25, np.inf, -np.inf, np.nan, info.max, info.smallest_subnormal,
                         -info.tiny, 1 / 3], dtype)
        payload = {8: 0x7FF4000000000123, 4: 0x7FC00123, 2: 0x7E01}.get(dtype.itemsize)  # a signalling one for f8
        if payload is not None:
            nan = np.array([payload], f"u{dtype.itemsize}").view(dtype)
            pool = np.concatenate([pool, nan, -nan])
    elif dtype.kind in "iu":
        info = np.iinfo(dtype)
        pool = np.array([0, 1, info.max, info.min, info.max // 3, 2**53 + 1, 2**63 - 1, -(2**53) - 1], dtype=object)
        pool = np.array([x for x in pool if info.min <= x <= info.max], dtype)
    elif dtype.kind == "b":
        pool = np.array([True, False, True], dtype)
    else:
        pool = np.arange(5).astype(dtype)
    return np.resize(pool, count).reshape(shape)


REAL_DTYPES = ["f8", "f4", "i1", "i2", "i4", "i8", "u1", "u2", "u4", "u8", "?"]
OTHER_DTYPES = ["f2", "g", "c16", "O", "M8[s]", ">f8", ">i4", "U2", [("x", "f8"), ("y", "f8")]]
SHAPES = [(1, 1), (2, 2), (2, 3), (1, 5), (5, 1), (64, 64), (0, 0), (0, 3), (3, 0)]


@pytest.mark.parametrize("dtype", REAL_DTYPES + OTHER_DTYPES, ids=str)
@pytest.mark.parametrize("shape", SHAPES, ids=str)
def test_dtypes_and_shapes(dtype, shape):
    try:
        a = special_values(dtype, shape)
    except (TypeError, ValueError):
        a = np.zeros(shape, dtype)
    assert_routes_agree(a)


def layouts(a):
    """The same elements in other memory layouts, and views with other strides."""
    readonly = a.copy()
    readonly.setflags(write=False)
    return {
        "C": a,
        "Fortran": np.asfortranarray(a),
        "Fortran, columns reversed": np.asfortranarray(a)[:, ::-1],
        "transposed": a.T,
        "every other": a[::2, ::3],
        "reversed": a[::-1, ::-1],
        "column of a wider": a[:, 1:2],
        "read-only": readonly,
        "broadcast": np.broadcast_to(a[:1], a.shape),  # stride 0, read-only
        "non-contiguous rows": np.lib.stride_tricks.as_strided(a, (a.shape[0] // 2, 3), (a.strides[0] * 2, a.strides[1])),
    }


@pytest.mark.parametrize("dtype", ["f8", "f4", "i8", "u1", "?"])
@pytest.mark.parametrize("shape", [(9, 7), (17, 33)], ids=str)  # the second crosses every block of a transpose
def test_layouts(dtype, shape):
    a = special_values(dtype, shape)
    for name, view in layouts(a).items():
        assert assert_routes_agree(view)[0] == "matrix", name


def integers_of_every_length(dtype):
    """Random 64-bit integers of every bit length, ties of doubles, extremes and zero, in a
    64-column C array: the rows the vectorised conversion takes."""
    rng = np.random.default_rng(7)
    info = np.iinfo(dtype)
    values = [0, 1, info.max, info.min, 2**53 + 1, 2**53 + 3, 2**62 + 2**9, 2**62 + 2**9 + 1, 2**32 - 1, 2**32]
    values += [-v for v in values if info.min <= -v]
    for length in range(1, 64 if info.min else 65):
        values += [int(x) for x in rng.integers(2 ** (length - 1), 2**length, 20, dtype=np.uint64)]
        values += [-v for v in values[-20:] if info.min <= -v]
    values = [v for v in values if info.min <= v <= info.max]
    return np.resize(np.array(values, dtype), (len(values) // 64, 64))


@pytest.mark.skipif(platform.machine() != "x86_64", reason="x86's values of the rounding modes")
@pytest.mark.parametrize("dtype", ["i8", "u8"])
@pytest.mark.parametrize("mode", ROUNDING_MODES.values(), ids=ROUNDING_MODES.keys())
def test_64_bit_integers_round_as_c_converts_them(dtype, mode):
    """The caller's rounding mode decides, as in numpy's own conversion; 0 gives +0.0."""
    a = integers_of_every_length(dtype)
    if mode == 0:  # Python's int to float rounds to nearest, exactly
        assert bits(elements(Matrix(a))) == bits([[float(int(x)) for x in row] for row in a])
    with rounding_mode(mode):
        assert_routes_agree(a)


def test_an_array_is_copied():
    a = np.arange(6.0).reshape(2, 3)
    m = Matrix(a)
    a[0, 0] = 99.0
    assert m[0, 0] == 0.0


class Iterates(np.ndarray):
    """An ndarray subclass whose rows read differently from its buffer."""

    def __iter__(self):
        return iter([[7.0] * self.shape[1]] * self.shape[0])

    def __getitem__(self, index):
        return [7.0] * self.shape[1]


ARRAY_LIKES = {
    "1-D": lambda: np.arange(3.0),
    "3-D": lambda: np.zeros((2, 2, 2)),
    "3-D of one element each": lambda: np.ones((2, 2, 1)),
    "0-D": lambda: np.array(5.0),
    "np.matrix": lambda: np.matrix([[1.0, 2.0], [3.0, 4.0]]),
    "masked": lambda: np.ma.masked_array([[1.0, 2.0], [3.0, 4.0]], mask=[[0, 1], [0, 0]]),
    "subclass iterating differently": lambda: np.arange(4.0).reshape(2, 2).view(Iterates),
    "memoryview": lambda: memoryview(np.arange(4.0).reshape(2, 2)),
    "bytes": lambda: b"ab",
    "bytearray": lambda: bytearray(b"ab"),
    "list of rows": lambda: [np.arange(3.0), np.arange(3.0) + 1],
    "ragged list of rows": lambda: [np.arange(3.0), np.arange(2.0)],
    "list of int and float rows": lambda: [np.arange(2), np.array([0.5, -0.0], "f4")],
    "list of scalars": lambda: [np.float64(1.0), np.float64(2.0)],
    "tuple of 2-D arrays": lambda: (np.zeros((1, 2)), np.zeros((1, 2))),
    "rows of numpy scalars": lambda: [[np.float32(0.1), np.int64(2**53 + 1), np.bool_(True)]],
}


@pytest.mark.parametrize("make", ARRAY_LIKES.values(), ids=ARRAY_LIKES.keys())
def test_array_likes(make):
    assert_routes_agree(make())


HUGE_SHAPES = [
    (1, 2**62), (3, 2**61), (7, 2**60),  # rows longer than a vector can be
    (1, 2**60 - 1), (2, 2**59),  # rows as long as a vector can be: no memory for them
    (2**62, 1), (2**62, 0),  # more rows than a vector of rows can hold
    (2**57, 2), (2**40, 1),  # no memory for the table of rows
    (0, 2**62),  # no rows at all
]


def broadcast_or_none(value, shape):
    try:
        return np.broadcast_to(value, shape)  # stride 0: no memory behind it
    except ValueError:  # more bytes than numpy allows, even with nothing behind them
        return None


HUGE_ARRAYS = [a for value in (np.True_, np.int8(-3), np.float32(0.5), np.float64(0.5)) for shape in HUGE_SHAPES
               if (a := broadcast_or_none(value, shape)) is not None]


@pytest.mark.usefixtures("plain_allocator")
@pytest.mark.parametrize("a", HUGE_ARRAYS, ids=lambda a: f"{a.dtype}{a.shape}")
def test_sizes_past_what_vectors_hold(a):
    with address_space_limited(2**30):
        assert assert_routes_agree(a)[0] == "raises"


def child_output(script):
    child = subprocess.run([*PYTHON, "-c", script], capture_output=True, text=True)
    assert (child.returncode, child.stderr) == (0, "")
    return child.stdout


def test_only_numpys_own_array_type_is_read_as_an_array():
    """A module that calls itself numpy does not decide what an array is."""
    script = (
        "import sys, types\n"
        "sys.modules['numpy'] = stand_in = types.ModuleType('numpy')\n"
        "stand_in.ndarray = memoryview\n"
        "from tavrelPy import Matrix\n"
        "class Plain(Matrix):\n"
        "    pass\n"
        "view = memoryview(bytes(32)).cast('d', (2, 2))\n"
        "for cls in (Matrix, Plain, Matrix):\n"
        "    try:\n"
        "        print(cls(view).shape())\n"
        "    except Exception as error:\n"
        "        print(type(error).__name__)\n"
        "del sys.modules['numpy']\n"
        "import numpy as np\n"
        "print(Matrix(np.eye(2)).shape(), Matrix(np.eye(2)) == Plain(np.eye(2)))\n"
    )
    # The registered route asks the view for its rows, which it cannot give.
    assert child_output(script) == "NotImplementedError\n" * 3 + "(2, 2) True\n"


def test_module_works_without_numpy():
    script = (
        "import sys\n"
        "sys.modules['numpy'] = None  # any import of numpy fails\n"
        "from tavrelPy import Matrix\n"
        "for container in ([[1.0, 2.0]], ((3,),), memoryview(b'ab'), b'ab'):\n"
        "    try:\n"
        "        print(Matrix(container).shape())\n"
        "    except TypeError:\n"
        "        print('TypeError')\n"
    )
    assert child_output(script) == "(1, 2)\n(1, 1)\nTypeError\nTypeError\n"
