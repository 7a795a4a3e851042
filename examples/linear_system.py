"""Solve a linear system: the mesh currents of a resistor network.

Three current loops share resistors; Kirchhoff's voltage law around each loop
gives one equation, so the loop currents i (in amperes) solve
    R i = v
where R holds the resistances in ohms and v the sources' voltages in volts.
We solve it as i = R^-1 v and check the answer by putting it back into R i.
The printed currents are the same to the last digit on every machine.

Run: .venv/bin/python examples/linear_system.py
"""

from tavrelPy import Matrix

# Loop k's own resistance on the diagonal; a resistor shared by two loops
# appears, negated, where their row and column meet.
RESISTANCE = [
    [30.0, -20.0, 0.0],
    [-20.0, 90.0, -40.0],
    [0.0, -40.0, 90.0],
]
# A 12 V source drives loop 1, a 5 V source opposes loop 3.
VOLTAGE = [12.0, 0.0, -5.0]


def solve(a: Matrix, b: Matrix) -> Matrix:
    """The column x with a * x == b, via the inverse of the square matrix a."""
    return a.inverse() * b


def main() -> None:
    r = Matrix(RESISTANCE)
    v = Matrix([[volts] for volts in VOLTAGE])
    currents = solve(r, v)
    for loop in range(len(VOLTAGE)):
        print(f"i{loop + 1} = {currents[loop, 0]!r} A")
    # == allows an absolute difference of 1e-9 in every element.
    print(f"R * i == v: {r * currents == v}")


if __name__ == "__main__":
    main()
