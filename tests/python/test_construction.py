import pytest

from matrix_helpers import elements
from tavrelPy import Matrix

EMPTY = "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`"
RAGGED = "Inconsistent row sizes in matrix"
ZERO_SIZE = "Matrix dimensions must be greater than 0."


@pytest.mark.parametrize(
    "rows, shape",
    [
        ([[1, 2, 3], [4, 5, 6]], (2, 3)),
        (((1, 2), (3, 4)), (2, 2)),
        ([(1.5, 2), [3, True]], (2, 2)),
        ([[5]], (1, 1)),
        ([[]], (1, 0)),
        ([[], []], (2, 0)),
    ],
)
def test_rows_constructor_shape_and_values(rows, shape):
    m = Matrix(rows)
    assert m.shape() == shape
    assert elements(m) == [[float(x) for x in row] for row in rows]
    assert all(type(x) is float for row in elements(m) for x in row)


def test_size_constructor_fills_every_element():
    assert elements(Matrix(2, 3, 0.5)) == [[0.5] * 3] * 2
    assert elements(Matrix(2, 2, 7)) == [[7.0, 7.0], [7.0, 7.0]]
    assert str(Matrix(1, 1, -0.0)[0, 0]) == "-0.0"


def test_keywords():
    assert elements(Matrix(container=[[1.0]])) == [[1.0]]
    assert elements(Matrix(rows=2, cols=2, initialValue=1.0)) == [[1.0, 1.0], [1.0, 1.0]]


@pytest.mark.parametrize(
    "args, message",
    [
        (([],), EMPTY),
        (((),), EMPTY),
        (([[1, 2], [3]],), RAGGED),
        (([[1], [2, 3]],), RAGGED),
        (([[], [1]],), RAGGED),
        ((0, 3, 1.0), ZERO_SIZE),
        ((3, 0, 1.0), ZERO_SIZE),
        ((0, 0, 1.0), ZERO_SIZE),
    ],
)
def test_refused_values(args, message):
    with pytest.raises(ValueError) as info:
        Matrix(*args)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "args, kwargs",
    [
        (("ab",), {}),
        ((["ab"],), {}),
        (([[1, "x"]],), {}),
        (([[None]],), {}),
        ((b"ab",), {}),
        ((-1, 2, 0.0), {}),
        ((2.0, 2, 0.0), {}),
        ((2, 2), {}),
        ((2**64, 1, 0.0), {}),
        ((2, 2, "1"), {}),
        ((), {"container": [[1]], "rows": 1}),
        ((), {"rows": 1, "cols": 1, "value": 1.0}),
    ],
)
def test_refused_conversions_raise_type_error(args, kwargs):
    with pytest.raises(TypeError, match=r"^__init__\(\): incompatible constructor arguments"):
        Matrix(*args, **kwargs)


def test_no_arguments_message_lists_both_forms():
    with pytest.raises(TypeError) as info:
        Matrix()
    assert str(info.value) == (
        "__init__(): incompatible constructor arguments. The following argument types are supported:\n"
        "    1. tavrelPy.Matrix(container: list[list[float]])\n"
        "    2. tavrelPy.Matrix(rows: int, cols: int, initialValue: float)\n"
        "\n"
        "Invoked with: "
    )


def test_invoked_with_shows_arguments_and_kwargs():
    with pytest.raises(TypeError) as info:
        Matrix(2.0, 2, initialValue="x")
    assert str(info.value).endswith("\n\nInvoked with: 2.0, 2; kwargs: initialValue='x'")


def test_matrix_is_independent_of_source_lists():
    rows = [[1.0, 2.0], [3.0, 4.0]]
    m = Matrix(rows)
    rows[0][0] = 99.0
    rows.append([5.0, 6.0])
    assert elements(m) == [[1.0, 2.0], [3.0, 4.0]]


def test_special_values_are_stored_unchanged():
    m = Matrix([[float("nan"), float("inf"), -float("inf"), -0.0, 5e-324]])
    nan, inf, ninf, nzero, tiny = elements(m)[0]
    assert nan != nan
    assert (inf, ninf, tiny) == (float("inf"), -float("inf"), 5e-324)
    assert str(nzero) == "-0.0"


def test_init_twice_does_nothing():
    m = Matrix([[1.0, 2.0]])
    assert m.__init__([[5.0]]) is None
    assert m.shape() == (1, 2)
    assert elements(m) == [[1.0, 2.0]]


def test_shape_is_a_method_taking_no_arguments():
    m = Matrix([[1.0]])
    with pytest.raises(TypeError) as info:
        m.shape(1)
    assert "shape(): incompatible function arguments" in str(info.value)
    assert "    1. (self: tavrelPy.Matrix) -> tuple[int, int]" in str(info.value)
    assert type(m.shape()) is tuple
