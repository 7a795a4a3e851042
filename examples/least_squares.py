"""Fit a plane through measurements by least squares.

A heated plate was probed on a grid; we model its temperature as
    t = c0 + c1 * x + c2 * y
and take the coefficients from the normal equations,
    c = (X^T X)^-1 X^T t,
where each row of X is [1, x, y]. Every step is a tavrelPy operation, so the
printed coefficients are the same to the last digit on every machine.

Run: .venv/bin/python examples/least_squares.py
"""

from collections.abc import Sequence

from tavrelPy import Matrix

# (x in cm, y in cm, temperature in degrees Celsius)
MEASUREMENTS = [
    (0.0, 0.0, 19.92),
    (0.0, 3.0, 17.75),
    (0.0, 6.0, 15.13),
    (2.0, 0.0, 22.91),
    (2.0, 3.0, 20.32),
    (2.0, 6.0, 18.14),
    (4.0, 0.0, 26.33),
    (4.0, 3.0, 23.73),
    (4.0, 6.0, 21.51),
    (6.0, 0.0, 29.07),
    (6.0, 3.0, 26.72),
    (6.0, 6.0, 24.26),
]


def fit_plane(measurements: Sequence[tuple[float, float, float]]) -> tuple[Matrix, Matrix]:
    """Returns the coefficient column (c0, c1, c2) and the residuals X c - t."""
    X = Matrix([[1.0, x, y] for x, y, _ in measurements])
    t = Matrix([[temperature] for _, _, temperature in measurements])
    Xt = X.transpose()
    coefficients = (Xt * X).inverse() * Xt * t
    return coefficients, X * coefficients - t


def main() -> None:
    coefficients, residuals = fit_plane(MEASUREMENTS)
    worst = max(abs(residuals[i, 0]) for i in range(len(MEASUREMENTS)))
    print(f"Plane through {len(MEASUREMENTS)} measurements: t = c0 + c1 * x + c2 * y")
    print(f"c0 = {coefficients[0, 0]!r}")
    print(f"c1 = {coefficients[1, 0]!r}")
    print(f"c2 = {coefficients[2, 0]!r}")
    print(f"largest residual = {worst!r}")


if __name__ == "__main__":
    main()
