"""The long-run distribution of a Markov chain.

A bike-sharing scheme has three stations. A bike parked at station i in the
morning is at station j in the evening with probability P[i][j] (each row
sums to 1). Whatever the start, the share of bikes at each station settles to
the stationary distribution pi, the row vector with
    pi * P == pi   and   pi[0] + pi[1] + pi[2] == 1.
The first condition says (P^T - I) pi^T = 0; those equations are dependent,
so we replace the last of them by the second condition and solve.
Simulating day after day from one station arrives at the same shares.

Run: .venv/bin/python examples/markov_chain.py
"""

from tavrelPy import Matrix

STATIONS = ["Harbour", "Market", "University"]
TRANSITIONS = [
    [0.6, 0.3, 0.1],
    [0.2, 0.5, 0.3],
    [0.3, 0.2, 0.5],
]
DAYS = 60


def identity(n: int) -> Matrix:
    unit = Matrix(n, n, 0.0)
    for i in range(n):
        unit[i, i] = 1.0
    return unit


def stationary_distribution(p: Matrix) -> Matrix:
    """The row vector pi with pi * p == pi whose elements sum to 1."""
    n = p.shape()[0]
    balance = p.transpose() - identity(n)
    # Keep the first n - 1 balance equations and add a row of ones: sum(pi) = 1.
    system = balance.extractMatrix((0, n - 2), (0, n - 1)).insertRow(1.0, n - 1)
    right = Matrix(n, 1, 0.0)
    right[n - 1, 0] = 1.0
    return (system.inverse() * right).transpose()


def after_days(p: Matrix, start: Matrix, days: int) -> Matrix:
    """The distribution `days` days after `start`: start * p * p * ... (matrix products)."""
    shares = start
    for _ in range(days):
        shares = shares * p
    return shares


def main() -> None:
    p = Matrix(TRANSITIONS)
    pi = stationary_distribution(p)
    for k, station in enumerate(STATIONS):
        print(f"{station} = {pi[0, k]!r}")
    print(f"sum = {pi.sum()!r}")
    print(f"pi * P == pi: {pi * p == pi}")
    all_at_harbour = Matrix([[1.0, 0.0, 0.0]])
    print(f"after {DAYS} days from the Harbour == pi: {after_days(p, all_at_harbour, DAYS) == pi}")


if __name__ == "__main__":
    main()
