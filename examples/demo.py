"""A short tour of tavrelPy: every operation of Matrix, and how failures look."""

from collections.abc import Callable

from tavrelPy import Matrix


def show(title: str, value: object) -> None:
    print(f"--- {title}")
    print(value)


def fails(title: str, call: Callable[[], object]) -> None:
    """Shows the exception `call` raises, with the first line of its message."""
    try:
        call()
    except Exception as error:
        show(title, f"{type(error).__name__}: {str(error).splitlines()[0]}")


print("=== Building and reading")
a = Matrix([[1, 2], [3, 4]])
show("a = Matrix([[1, 2], [3, 4]])", a)
show("Matrix(2, 3, 0.5)", Matrix(2, 3, 0.5))
show("Matrix(rows=1, cols=2, initialValue=7)", Matrix(rows=1, cols=2, initialValue=7))
show("a.shape()", a.shape())
show("a[0, 1]", a[0, 1])
show("repr(a)", repr(a))

b = Matrix([[1, 2], [3, 4]])
b[0, 1] = 7
show("b = Matrix([[1, 2], [3, 4]]); b[0, 1] = 7 (the only change made in place)", b)

print("=== Arithmetic (every result is a new Matrix)")
show("a + b", a + b)
show("a - 1", a - 1)
show("10 - a", 10 - a)
show("2 * a", 2 * a)
show("a * b (matrix product)", a * b)
show("a / 4", a / 4)
show("a ** 2 (element-wise)", a ** 2)
# The warning is written natively to standard output, so flush Python's first.
print("--- Matrix([[0, 4]]) ** -1 (a zero stays and a warning line is written)", flush=True)
print(Matrix([[0, 4]]) ** -1)
show("a == Matrix([[1, 2], [3, 4 + 1e-10]]) (absolute tolerance 1e-9)", a == Matrix([[1, 2], [3, 4 + 1e-10]]))
show("a == b", a == b)

print("=== Linear algebra")
show("a.transpose()", a.transpose())
show("a.determinant()", a.determinant())
show("a.inverse()", a.inverse())
show("a * a.inverse()", a * a.inverse())

print("=== Inserting rows and columns")
show("a.insertRow([5, 6], 1)", a.insertRow([5, 6], 1))
show("a.insertRow(0, idx=2) (filled with 0)", a.insertRow(0, idx=2))
show("a.insertCol([5, 6], 0)", a.insertCol([5, 6], 0))
show("a.insertCol(colVal=9, idx=1)", a.insertCol(colVal=9, idx=1))

print("=== Stacking and cutting out")
show("a.hStack(Matrix([[5], [6]]))", a.hStack(Matrix([[5], [6]])))
show("a.vStack(Matrix([[7, 8]]))", a.vStack(Matrix([[7, 8]])))
m = Matrix([[1, 2, 3], [4, 5, 6], [7, 8, 9]])
show("m = Matrix([[1, 2, 3], [4, 5, 6], [7, 8, 9]])", m)
show("m.extractMatrix((0, 1), (1, 2)) (both ends included)", m.extractMatrix((0, 1), (1, 2)))

print("=== Vectors (one row or one column)")
v = Matrix([[1, 2, 3, 4]])
show("v = Matrix([[1, 2, 3, 4]]); v.sum(), v.mean()", (v.sum(), v.mean()))
show("Matrix(1, 10, 0.1).sum() (one running total, in order)", Matrix(1, 10, 0.1).sum())
show("Matrix([[1e16, 1, -1e16]]).sum()", Matrix([[1e16, 1, -1e16]]).sum())

print("=== Failures: standard exceptions with fixed messages")
fails("a[2, 0]", lambda: a[2, 0])
fails("Matrix([[1, 2], [3]])", lambda: Matrix([[1, 2], [3]]))
fails("a + Matrix([[1, 2]])", lambda: a + Matrix([[1, 2]]))
fails("a / 0", lambda: a / 0)
fails("Matrix([[1, 2], [2, 4]]).inverse()", lambda: Matrix([[1, 2], [2, 4]]).inverse())
fails("a.insertRow([5, 6], 3)", lambda: a.insertRow([5, 6], 3))
fails("a.vStack(Matrix([[5], [6]]))", lambda: a.vStack(Matrix([[5], [6]])))
fails("m.extractMatrix((2, 1), (0, 0))", lambda: m.extractMatrix((2, 1), (0, 0)))
fails("a.sum()", lambda: a.sum())
fails("a.insertRow([5, 6], -1) (no negative indices)", lambda: a.insertRow([5, 6], -1))
