"""A small pure-Python model of tavrelPy: what each call returns or raises.

The arithmetic is the reference orders' (reference.py); this model adds the
checks, messages and shapes around them, and the binding layer's argument conversion, overload
resolution, operator fallback and messages are modelled as far as the
differential tests exercise them. Calls return a value or raise the exception
the real module is expected to raise.
"""

import math
from fractions import Fraction

import reference as ref

SIZE_LIMIT = 2**64
CAST_ERROR_START = "Unable to cast Python instance of type "  # the rest of the text is pybind11's
WARNING_LINE = "[WARNING]: Div by 0 occured\n"


class ModelMatrix:
    def __init__(self, rows):
        self.rows = [list(map(float, row)) for row in rows]

    @property
    def nrows(self):
        return len(self.rows)

    @property
    def ncols(self):
        return len(self.rows[0])

    def text(self):
        def fmt(x):
            return "nan" if math.isnan(x) else "%g" % x  # a NaN's sign is not compared

        lines = ["  [" + ", ".join(fmt(x) for x in row) + "]" for row in self.rows]
        return "[\n" + ",\n".join(lines) + "\n]\n"

    def __repr__(self):
        return "Matrix(" + self.text() + ")"


def from_rows(rows):
    """The rows constructor, also used by operations that assemble new rows."""
    if not rows:
        raise ValueError("Matrix is empty. Expected `const std::vector<std::vector<double>>& container`")
    if any(len(row) != len(rows[0]) for row in rows):
        raise ValueError("Inconsistent row sizes in matrix")
    return ModelMatrix(rows)


def filled(rows, cols, value):
    if rows == 0 or cols == 0:
        raise ValueError("Matrix dimensions must be greater than 0.")
    return ModelMatrix([[value] * cols for _ in range(rows)])


def require_same_shape(a, b):
    if a.nrows != b.nrows or a.ncols != b.ncols:
        raise ValueError("Matrix dims don't align")


def add(a, b):
    require_same_shape(a, b)
    return ModelMatrix(ref.add(a.rows, b.rows))


def subtract(a, b):
    require_same_shape(a, b)
    return ModelMatrix(ref.sub(a.rows, b.rows))


def product(a, b):
    if a.ncols != b.nrows:
        raise ValueError("Incorrect dims: For matrix m x n and p x r, n must be equal to p.")
    return from_rows(ref.matmul(a.rows, b.rows))


def divide(m, scalar):
    if scalar == 0.0:
        raise RuntimeError("Division by Zero")
    return ModelMatrix(ref.div_scalar(m.rows, scalar))


def power(m, exponent):
    return ModelMatrix(ref.power(m.rows, exponent)[0])


def power_warnings(m, exponent):
    """How many warning lines `power` writes to standard output."""
    return ref.power(m.rows, exponent)[1]


def equal(a, b):
    return a.nrows == b.nrows and a.ncols == b.ncols and ref.equal(a.rows, b.rows)


def transpose(m):
    return from_rows(ref.transpose(m.rows))


def determinant(m):
    if m.ncols != m.nrows:
        raise ValueError("Det only for sq. matrices")
    return ref.determinant(m.rows)


def inverse(m):
    if m.nrows != m.ncols:
        raise ValueError("Matrix must be square to invert.")
    inv = ref.inverse(m.rows)
    if inv is None:
        raise RuntimeError("Singular matrix")
    return ModelMatrix(inv)


def vector_total(m):
    if m.ncols != 1 and m.nrows != 1:
        raise ValueError("Sum can only be calculated for (K, 1) or (1, K) dim matrices")
    total = 0.0
    for x in m.rows[0] if m.nrows == 1 else [row[0] for row in m.rows]:
        total = total + x
    return total


def mean(m):
    total = vector_total(m)
    count = m.ncols if m.nrows == 1 else m.nrows
    return total / count if count else math.nan  # 0.0 / 0 in C


def insert_row(m, row, idx):
    if len(row) != m.ncols:
        raise ValueError("Ill formed row. Should be of same size as the rest of the matrix")
    if idx > m.nrows:
        raise ValueError("Row index out of range")
    return ModelMatrix(m.rows[:idx] + [row] + m.rows[idx:])


def insert_row_filled(m, value, idx):
    if idx > m.nrows:
        raise ValueError("Row index out of range")
    return insert_row(m, [value] * m.ncols, idx)


def insert_col(m, col, idx):
    if len(col) != m.nrows:
        raise ValueError("Ill formed column. Should be of same size as the rest of the matrix")
    if idx > m.ncols:
        raise ValueError("Column index out of range")
    return ModelMatrix([row[:idx] + [x] + row[idx:] for row, x in zip(m.rows, col)])


def insert_col_filled(m, value, idx):
    if idx > m.ncols:
        raise ValueError("Column index out of range")
    return insert_col(m, [value] * m.nrows, idx)


def h_stack(a, b):
    if a.nrows != b.nrows:
        raise ValueError("Horizontal stack requires alignment of no. of rows")
    return ModelMatrix([ra + rb for ra, rb in zip(a.rows, b.rows)])


def v_stack(a, b):
    if a.ncols != b.ncols:
        raise ValueError("Vertical stack requires alignment of no. of cols")
    return ModelMatrix(a.rows + b.rows)


def extract(m, row_slice, col_slice):
    (r0, r1), (c0, c1) = row_slice, col_slice
    if r0 >= m.nrows or r1 >= m.nrows or r0 > r1 or c0 >= m.ncols or c1 >= m.ncols or c0 > c1:
        raise IndexError("Slice indices are out of bounds or invalid.")
    return from_rows([m.rows[i][c0 : c1 + 1] for i in range(r0, r1 + 1)])


def index_of(m, index):
    """The two cast indices of an element access, checked against the shape."""
    if len(index) != 2:
        raise RuntimeError("Index must be a tuple of two elements (row, col)")
    row, col = (to_size(item, True) for item in index)
    for item, value in zip(index, (row, col)):
        if value is None:
            raise RuntimeError(CAST_ERROR_START + str(type(item)))
    if row >= m.nrows or col >= m.ncols:
        raise IndexError("Index out of bounds")
    return row, col


def get_item(m, index):
    row, col = index_of(m, index)
    return m.rows[row][col]


def set_item(m, index, value):
    row, col = index_of(m, index)
    m.rows[row][col] = value


# Argument conversion: each converter returns the native value, or None when
# the argument does not convert (with or without conversion allowed).

def to_float(value, convert):
    if isinstance(value, float):
        return value
    if convert and isinstance(value, (int, Fraction)):
        try:
            return float(value)
        except OverflowError:
            return None
    return None


def to_size(value, convert):
    if isinstance(value, float):
        return None
    if isinstance(value, Fraction) and convert:
        value = int(value)
    if isinstance(value, int) and 0 <= value < SIZE_LIMIT:
        return int(value)
    return None


def to_vector(value, convert):
    if not isinstance(value, (list, tuple)):
        return None
    items = [to_float(x, convert) for x in value]
    return None if None in items else items


def to_rows(value, convert):
    if not isinstance(value, (list, tuple)):
        return None
    rows = [to_vector(row, convert) for row in value]
    return None if None in rows else rows


def to_pair(value, convert):
    if not isinstance(value, (list, tuple, str)) or len(value) != 2:
        return None
    pair = tuple(to_size(x, True) for x in value)
    return None if None in pair else pair


def to_matrix(value, convert):
    return value if isinstance(value, ModelMatrix) else None


def to_tuple(value, convert):
    return value if isinstance(value, tuple) else None


# The registered rows: (argument names or None, converters, implementation,
# rendered signature). The object itself is always the first argument.
M = "tavrelPy.Matrix"
ROWS = {
    "__init__": [
        (["container"], [to_rows], from_rows, f"{M}(container: list[list[float]])"),
        (["rows", "cols", "initialValue"], [to_size, to_size, to_float], filled,
         f"{M}(rows: int, cols: int, initialValue: float)"),
    ],
    "shape": [(None, [], lambda m: (m.nrows, m.ncols), f"(self: {M}) -> tuple[int, int]")],
    "transpose": [(None, [], transpose, f"(self: {M}) -> {M}")],
    "determinant": [(None, [], determinant, f"(self: {M}) -> float")],
    "inverse": [(None, [], inverse, f"(self: {M}) -> {M}")],
    "insertRow": [
        (["row", "idx"], [to_vector, to_size], insert_row, f"(self: {M}, row: list[float], idx: int) -> {M}"),
        (["rowVal", "idx"], [to_float, to_size], insert_row_filled,
         f"(self: {M}, rowVal: float, idx: int) -> {M}"),
    ],
    "insertCol": [
        (["col", "idx"], [to_vector, to_size], insert_col, f"(self: {M}, col: list[float], idx: int) -> {M}"),
        (["colVal", "idx"], [to_float, to_size], insert_col_filled,
         f"(self: {M}, colVal: float, idx: int) -> {M}"),
    ],
    "hStack": [(None, [to_matrix], h_stack, f"(self: {M}, arg0: {M}) -> {M}")],
    "vStack": [(None, [to_matrix], v_stack, f"(self: {M}, arg0: {M}) -> {M}")],
    "extractMatrix": [
        (["rowSlice", "colSlice"], [to_pair, to_pair], extract,
         f"(self: {M}, rowSlice: tuple[int, int], colSlice: tuple[int, int]) -> {M}"),
    ],
    "sum": [(None, [], vector_total, f"(self: {M}) -> float")],
    "mean": [(None, [], mean, f"(self: {M}) -> float")],
    "__getitem__": [(None, [to_tuple], get_item, f"(self: {M}, arg0: tuple) -> float")],
    "__setitem__": [(None, [to_tuple, to_float], set_item, f"(self: {M}, arg0: tuple, arg1: float) -> None")],
    "__str__": [(None, [], ModelMatrix.text, f"(self: {M}) -> str")],
    "__repr__": [(None, [], repr, f"(self: {M}) -> str")],
}

# Operator rows decline with NotImplemented; None stands for it here.
OPERATOR_ROWS = {
    "__pow__": [to_float],
    "__add__": [to_matrix, to_float],
    "__radd__": [to_float],
    "__sub__": [to_matrix, to_float],
    "__rsub__": [to_float],
    "__mul__": [to_matrix, to_float],
    "__rmul__": [to_float],
    "__truediv__": [to_float],
    "__eq__": [to_matrix],
}
OPERATOR_IMPLEMENTATIONS = {
    ("__pow__", to_float): power,
    ("__add__", to_matrix): add,
    ("__add__", to_float): lambda m, s: ModelMatrix(ref.add_scalar(m.rows, s)),
    ("__radd__", to_float): lambda m, s: ModelMatrix(ref.add_scalar(m.rows, s)),
    ("__sub__", to_matrix): subtract,
    ("__sub__", to_float): lambda m, s: ModelMatrix(ref.sub_scalar(m.rows, s)),
    ("__rsub__", to_float): lambda m, s: ModelMatrix(ref.scalar_sub(s, m.rows)),
    ("__mul__", to_matrix): product,
    ("__mul__", to_float): lambda m, s: ModelMatrix(ref.mul_scalar(m.rows, s)),
    ("__rmul__", to_float): lambda m, s: ModelMatrix(ref.mul_scalar(m.rows, s)),
    ("__truediv__", to_float): divide,
    ("__eq__", to_matrix): equal,
}


def bind(names, converters, args, kwargs, convert):
    """The native arguments of one overload, or None when it does not fit."""
    if kwargs and names is None:
        return None
    if len(args) > len(converters):
        return None
    values = list(args)
    if kwargs:
        rest = names[len(args):]
        if sorted(kwargs) != sorted(rest):
            return None
        values += [kwargs[name] for name in rest]
    if len(values) != len(converters):
        return None
    native = [to(value, convert) for to, value in zip(converters, values)]
    return None if any(x is None for x in native) else native


def call(name, obj, args=(), kwargs=None):
    """Calls the method `name` on the model matrix `obj`, as the binding layer would."""
    kwargs = kwargs or {}
    rows = ROWS[name]
    if name == "__init__" and obj is not None:
        return None  # an object is initialised only once
    for convert in ([False, True] if len(rows) > 1 else [True]):
        for names, converters, implementation, _ in rows:
            native = bind(names, converters, args, kwargs, convert)
            if native is not None:
                return implementation(*native) if obj is None else implementation(obj, *native)
    raise TypeError(incompatible_arguments(name, obj, args, kwargs))


def incompatible_arguments(name, obj, args, kwargs):
    kind = "constructor" if name == "__init__" else "function"
    lines = [f"{name}(): incompatible {kind} arguments. The following argument types are supported:"]
    lines += [f"    {i}. {row[3]}" for i, row in enumerate(ROWS[name], 1)]
    invoked = ", ".join(repr(x) for x in ([] if obj is None else [obj]) + list(args))
    if kwargs:
        invoked += ("; " if invoked else "") + "kwargs: " + ", ".join(f"{k}={v!r}" for k, v in kwargs.items())
    return "\n".join(lines) + "\n\nInvoked with: " + invoked


def operator_row(name, obj, other):
    """One operator method: its result, or None for NotImplemented."""
    converters = OPERATOR_ROWS[name]
    for convert in ([False, True] if len(converters) > 1 else [True]):
        for to in converters:
            native = to(other, convert)
            if native is not None:
                return OPERATOR_IMPLEMENTATIONS[name, to](obj, native)
    return None


SYMBOLS = {"+": "add", "-": "sub", "*": "mul", "/": "truediv", "**": "pow", "==": "eq", "!=": "ne"}


def type_name(value):
    return M if isinstance(value, ModelMatrix) else type(value).__name__


def binary(symbol, left, right):
    """`left symbol right` in Python, where at least one side is a model matrix.

    Only numbers, None and matrices appear on the non-matrix side, so the
    other operand never handles the operation itself.
    """
    name = SYMBOLS[symbol]
    if symbol in ("==", "!="):
        result = None
        if isinstance(left, ModelMatrix):
            result = operator_row("__eq__", left, right)
        if result is None and isinstance(right, ModelMatrix) and not isinstance(left, ModelMatrix):
            result = operator_row("__eq__", right, left)
        if result is None:
            result = left is right
        return result if symbol == "==" else not result
    result = None
    if isinstance(left, ModelMatrix):
        result = operator_row(f"__{name}__", left, right)
    elif f"__r{name}__" in OPERATOR_ROWS:
        result = operator_row(f"__r{name}__", right, left)
    if result is None:
        shown = "** or pow()" if symbol == "**" else symbol
        raise TypeError(f"unsupported operand type(s) for {shown}: '{type_name(left)}' and '{type_name(right)}'")
    return result
