"""A short tour of tavrelPy."""

from tavrelPy import Matrix


def show(title, value):
    print(f"--- {title}")
    print(value)


a = Matrix([[1, 2], [3, 4]])
show("a = Matrix([[1, 2], [3, 4]])", a)
show("Matrix(2, 3, 0.5)", Matrix(2, 3, 0.5))
show("a.shape()", a.shape())
show("a[0, 1]", a[0, 1])

a[0, 1] = 7
show("after a[0, 1] = 7", repr(a))

try:
    a[2, 0]
except IndexError as error:
    show("a[2, 0]", f"IndexError: {error}")
try:
    Matrix([[1, 2], [3]])
except ValueError as error:
    show("Matrix([[1, 2], [3]])", f"ValueError: {error}")
