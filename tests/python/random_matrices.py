"""Seeded random test matrices as lists of rows."""

import random

INF = float("inf")
NAN = float("nan")


def _ordinary(rng):
    return rng.uniform(-10.0, 10.0)


def _small_int(rng):
    # Few distinct values: many zeros, equal pivot candidates and singular matrices.
    return float(rng.randint(-3, 3))


def _wide(rng):
    """Signed zeros, integers, ordinary values and magnitudes from subnormal to huge."""
    choice = rng.randrange(8)
    if choice == 0:
        return rng.choice((0.0, -0.0))
    if choice == 1:
        return float(rng.randint(-9, 9))
    if choice == 2:
        return rng.uniform(-1.0, 1.0) * 1e-300
    if choice == 3:
        return rng.choice((1.0, -1.0)) * rng.randint(1, 1000) * 5e-324
    if choice == 4:
        return rng.uniform(-1.0, 1.0) * 1e300
    return rng.uniform(-1.0, 1.0) * 2.0 ** rng.randint(-40, 40)


def _special(rng):
    """Wide values with infinities and NaN mixed in."""
    if rng.randrange(10) == 0:
        return rng.choice((INF, -INF, NAN))
    return _wide(rng)


KINDS = {"ordinary": _ordinary, "small_int": _small_int, "wide": _wide, "special": _special}


def random_rows(seed, rows, cols, kind="ordinary"):
    rng = random.Random(f"{seed}/{rows}x{cols}/{kind}")
    value = KINDS[kind]
    return [[value(rng) for _ in range(cols)] for _ in range(rows)]


# Invertible square matrices whose zeros survive the elimination to the end,
# so that only the exact order of operations decides their signs. Pivots have
# mixed signs; off-diagonal values are small against them.
STRUCTURES = ("diagonal", "upper", "lower", "signed_permutation", "block_diagonal", "zero_columns")


def structured_rows(seed, n, structure, signed_zeros=False):
    rng = random.Random(f"{seed}/{n}/{structure}/{signed_zeros}")

    def zero():
        return rng.choice((0.0, -0.0)) if signed_zeros else 0.0

    def sign():
        return rng.choice((1.0, -1.0))

    def pivot():
        return sign() * rng.randint(1, 4) * rng.choice((1.0, 1.0, 0.25))

    def off_diagonal():
        k = rng.randint(-3, 3)
        return zero() if k == 0 else k / (16.0 * n)

    rows = [[zero() for _ in range(n)] for _ in range(n)]
    if structure == "signed_permutation":
        for i, j in enumerate(rng.sample(range(n), n)):
            rows[i][j] = sign()
    elif structure == "block_diagonal":  # dense blocks of 1 to 80 rows, some across the panel boundaries
        start = 0
        while start < n:
            end = min(n, start + rng.randint(1, 80))
            for i in range(start, end):
                for j in range(start, end):
                    rows[i][j] = sign() * (end - start + 1) if i == j else rng.uniform(-1.0, 1.0)
            start = end
    else:
        dense_rows = set(range(0, n, 1 + rng.randrange(17))) if structure == "zero_columns" else set()
        for i in range(n):
            for j in range(n):
                if i == j:
                    rows[i][j] = pivot()
                elif (structure == "upper" and j > i or structure == "lower" and j < i) and rng.randrange(4) == 0 \
                        or i in dense_rows:
                    rows[i][j] = off_diagonal()
    return rows
