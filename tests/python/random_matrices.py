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
