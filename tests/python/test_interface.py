"""The exact Python surface of Matrix: names, order, signatures and docstrings."""

import pytest

from tavrelPy import Matrix

M = "tavrelPy.Matrix"


def single(name, signature, doc=None):
    text = f"{name}{signature}\n"
    return text + f"\n{doc}\n" if doc else text


def overloaded(name, *overloads):
    parts = [f"{name}(*args, **kwargs)\nOverloaded function.\n"]
    for number, (signature, doc) in enumerate(overloads, start=1):
        parts.append(f"\n{number}. {name}{signature}\n" + (f"\n{doc}\n" if doc else ""))
    return "".join(parts)


# The two overloads of __add__, __sub__ and __mul__: a matrix operand, then a scalar.
MATRIX_OR_SCALAR = [(f"(self: {M}, arg0: {M}) -> {M}", None), (f"(self: {M}, arg0: float) -> {M}", None)]

# Every registered name with its __doc__, in registration order.
DOCS = {
    "__init__": overloaded(
        "__init__",
        (f"(self: {M}, container: list[list[float]]) -> None", "Construct a Matrix from a 2D vector."),
        (
            f"(self: {M}, rows: int, cols: int, initialValue: float) -> None",
            "Construct a Matrix with given dimensions and an initial value.",
        ),
    ),
    "shape": single("shape", f"(self: {M}) -> tuple[int, int]", "Returns the (rows, cols) of the matrix."),
    "transpose": single("transpose", f"(self: {M}) -> {M}", "Returns the transposed matrix."),
    "determinant": single("determinant", f"(self: {M}) -> float", "Computes the determinant of the matrix."),
    "inverse": single("inverse", f"(self: {M}) -> {M}", "Computes the inverse of the matrix."),
    "insertRow": overloaded(
        "insertRow",
        (f"(self: {M}, row: list[float], idx: int) -> {M}", "Insert a new row (as vector) at index idx."),
        (f"(self: {M}, rowVal: float, idx: int) -> {M}", "Insert a new row filled with rowVal at index idx."),
    ),
    "insertCol": overloaded(
        "insertCol",
        (f"(self: {M}, col: list[float], idx: int) -> {M}", "Insert a new column (as vector) at index idx."),
        (f"(self: {M}, colVal: float, idx: int) -> {M}", "Insert a new column filled with colVal at index idx."),
    ),
    "hStack": single(
        "hStack", f"(self: {M}, arg0: {M}) -> {M}", "Horizontally concatenates two matrices (same number of rows)."
    ),
    "vStack": single(
        "vStack", f"(self: {M}, arg0: {M}) -> {M}", "Vertically concatenates two matrices (same number of columns)."
    ),
    "extractMatrix": single(
        "extractMatrix",
        f"(self: {M}, rowSlice: tuple[int, int], colSlice: tuple[int, int]) -> {M}",
        "Extracts a submatrix given row and column index ranges (as pairs).",
    ),
    "sum": single("sum", f"(self: {M}) -> float", "Computes the sum of the elements of a vector."),
    "mean": single("mean", f"(self: {M}) -> float", "Computes the mean (average) of the elements of a vector."),
    "__getitem__": single("__getitem__", f"(self: {M}, arg0: tuple) -> float"),
    "__setitem__": single("__setitem__", f"(self: {M}, arg0: tuple, arg1: float) -> None"),
    "__pow__": single("__pow__", f"(self: {M}, arg0: float) -> {M}"),
    "__add__": overloaded("__add__", *MATRIX_OR_SCALAR),
    "__radd__": single("__radd__", f"(self: {M}, arg0: float) -> {M}"),
    "__sub__": overloaded("__sub__", *MATRIX_OR_SCALAR),
    "__rsub__": single("__rsub__", f"(self: {M}, arg0: float) -> {M}"),
    "__mul__": overloaded("__mul__", *MATRIX_OR_SCALAR),
    "__rmul__": single("__rmul__", f"(self: {M}, arg0: float) -> {M}"),
    "__truediv__": single("__truediv__", f"(self: {M}, arg0: float) -> {M}"),
    "__eq__": single("__eq__", f"(self: {M}, arg0: {M}) -> bool"),
    "__str__": single("__str__", f"(self: {M}) -> str"),
    "__repr__": single("__repr__", f"(self: {M}) -> str"),
}

OPERATORS = ["__pow__", "__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__truediv__", "__eq__"]
METHODS = [name for name in DOCS if name not in OPERATORS and name != "__init__"]


def test_class_dictionary_holds_exactly_the_registered_names_in_order():
    # Creating the class puts `__init__` (from its init slot), `__doc__` and
    # `__module__` first; registering the constructors replaces `__init__` in place.
    registered = list(DOCS)
    expected = ["__init__", "__doc__", "__module__", "_pybind11_conduit_v1_"] + registered[1:]
    expected.insert(expected.index("__eq__") + 1, "__hash__")
    assert list(vars(Matrix)) == expected
    assert Matrix.__hash__ is None
    assert Matrix.__doc__ is None


def test_class_has_only_pybind11s_common_base():
    assert [f"{base.__module__}.{base.__name__}" for base in Matrix.__mro__] == [
        "tavrelPy.Matrix",
        "pybind11_builtins.pybind11_object",
        "builtins.object",
    ]


@pytest.mark.parametrize("name", list(DOCS))
def test_rendered_signatures_and_docstrings(name):
    assert getattr(Matrix, name).__doc__ == DOCS[name]


def test_pybind11s_conduit_method_has_its_own_signature():
    with pytest.raises(TypeError) as info:
        Matrix([[1.0]])._pybind11_conduit_v1_()
    assert "    1. (self: object, arg0: bytes, arg1: capsule, arg2: bytes) -> object\n" in str(info.value)


@pytest.mark.parametrize("name", OPERATORS)
def test_operators_decline_unsupported_operands(name):
    m = Matrix([[1.0]])
    assert getattr(m, name)("a") is NotImplemented
    assert getattr(m, name)(None) is NotImplemented


@pytest.mark.parametrize("name", METHODS)
def test_ordinary_methods_raise_type_error_for_unsupported_arguments(name):
    m = Matrix([[1.0]])
    with pytest.raises(TypeError, match=rf"^{name}\(\): incompatible function arguments"):
        getattr(m, name)("a", "b", "c")


@pytest.mark.parametrize(
    "name",
    [
        # In-place operators, so `m += x` builds a new matrix.
        "__iadd__", "__isub__", "__imul__", "__itruediv__", "__ipow__", "__imatmul__",
        # Reflected division and power, and other numeric operators.
        "__rtruediv__", "__rpow__", "__floordiv__", "__rfloordiv__", "__mod__", "__matmul__", "__rmatmul__",
        "__neg__", "__pos__", "__abs__", "__invert__", "__bool__", "__float__", "__int__", "__index__",
        # Container protocol.
        "__len__", "__iter__", "__contains__", "__delitem__", "__reversed__",
        # Attributes a class could have but Matrix does not.
        "__weakref__", "__copy__", "__deepcopy__", "identity", "nrows", "ncols", "container",
    ],
)
def test_absent_names(name):
    assert not hasattr(Matrix, name)


def test_inequality_comes_from_object():
    assert "__ne__" not in vars(Matrix)
    assert Matrix.__ne__ is object.__ne__
    assert Matrix([[1.0]]) != Matrix([[2.0]])
    assert not Matrix([[1.0]]) != Matrix([[1.0]])


def test_no_instance_attributes():
    m = Matrix([[1.0]])
    assert not hasattr(m, "__dict__")
    with pytest.raises(AttributeError):
        m.extra = 1
