"""Rotate and scale a shape in the plane.

The corners of a shape are the columns of a 2 x N matrix; a linear map of the
plane is a 2 x 2 matrix, applied to every corner at once by one product.
Maps compose by multiplying them: (S * R) * P rotates the corners P first
and then scales them. The determinant of a map is the factor by which it
changes areas, and its inverse undoes it.

Run: .venv/bin/python examples/transform_2d.py
"""

import math

from tavrelPy import Matrix

# An arrow pointing right, corner by corner.
CORNERS = [(0.0, 0.0), (2.0, 0.0), (2.0, -0.5), (3.0, 0.5), (2.0, 1.5), (2.0, 1.0), (0.0, 1.0)]
ANGLE = 30.0  # degrees, counter-clockwise
SCALE = (3.0, 0.5)  # along x, along y


def rotation(degrees: float) -> Matrix:
    c = math.cos(math.radians(degrees))
    s = math.sin(math.radians(degrees))
    return Matrix([[c, -s], [s, c]])


def scaling(sx: float, sy: float) -> Matrix:
    return Matrix([[sx, 0.0], [0.0, sy]])


def main() -> None:
    points = Matrix([[x for x, _ in CORNERS], [y for _, y in CORNERS]])
    transform = scaling(*SCALE) * rotation(ANGLE)
    moved = transform * points
    for k in range(len(CORNERS)):
        print(f"{CORNERS[k]} -> ({moved[0, k]!r}, {moved[1, k]!r})")
    print(f"area factor = {transform.determinant()!r}")
    print(f"inverse undoes it: {transform.inverse() * moved == points}")


if __name__ == "__main__":
    main()
