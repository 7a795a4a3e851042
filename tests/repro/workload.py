"""The fixed workload of `make repro`, and its digests.

Every operation but `**` runs on seeded matrices of four value kinds
(random_matrices.py), and the product, determinant and inverse also on
structured matrices whose zeros survive to the end, at sizes that cross the
kernels' vector, register-tile, panel and block boundaries. (Only the
inverse's 512-column chunks are left to the C++ kernel tests: so large an
inverse would take too long under emulation.) Each case prints one line: its
label and a digest of its result's bits, in which every NaN counts as one
canonical NaN, or the message of the exception it raised. `**` prints whether
every element equals the C library's pow on the machine that runs it.

    python workload.py write FILE     the workload as a file for run_workload.cpp
    python workload.py module         the lines from the built tavrelPy module
    python workload.py reference      the lines from the plain reference orders
                                      (behaviour_model.py): digests.txt is its output
"""

import operator
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))

import behaviour_model as model  # noqa: E402
import reference as ref  # noqa: E402
from random_matrices import KINDS, STRUCTURES, random_rows, structured_rows  # noqa: E402

SEED = 11


class Rows(list):
    """A matrix operand: its rows."""


def matrix(kind, rows, cols, salt=0):
    return Rows(random_rows(f"{SEED}/{salt}", rows, cols, kind))


def scalar(kind, salt):
    return random_rows(f"{SEED}/scalar/{salt}", 1, 1, kind)[0][0]


# (m, k, n): below and above the product's small-size limit (32^3), and across
# its register tiles (8 or 4 rows by 24, 12 or 4 columns), its k blocks (128),
# row blocks (96) and column blocks (1536).
PRODUCT_SHAPES = [(1, 1, 1), (2, 3, 5), (9, 17, 13), (32, 32, 32), (33, 33, 33), (65, 65, 65), (97, 129, 49),
                  (8, 257, 25), (130, 3, 70), (7, 130, 1537), (200, 1, 150)]
# Across the panels (16 columns at these orders) and the row blocks (96) of
# the products that apply a panel: below it in the determinant, above and
# below it in the inverse (128 rows above the last panel of order 130).
DETERMINANT_SIZES = [1, 2, 3, 8, 9, 17, 63, 64, 65, 129, 161]
INVERSE_SIZES = [1, 2, 3, 9, 17, 63, 64, 65, 130]
# Transposes keep the table of their source rows on the stack up to 16 rows, on the heap above.
TRANSPOSE_SHAPES = [(1, 1), (3, 5), (16, 40), (17, 33), (40, 17), (100, 3)]
ELEMENT_SHAPES = [(1, 1), (17, 33), (3, 70)]
VECTOR_SHAPES = [(1, 1), (1, 1000), (1000, 1)]
EXPONENTS = [2.0, 0.5, 1.7, 3.3]


def cases():
    """(label, operation, operands): a symbol for an operator, else the method's name
    with the receiver as the first operand."""
    for kind in KINDS:
        for m, k, n in PRODUCT_SHAPES:
            yield f"* {kind} {m}x{k}x{n}", "*", [matrix(kind, m, k), matrix(kind, k, n, 1)]
        for n in DETERMINANT_SIZES:
            yield f"determinant {kind} {n}", "determinant", [matrix(kind, n, n)]
        for n in INVERSE_SIZES:
            yield f"inverse {kind} {n}", "inverse", [matrix(kind, n, n)]
        for m, n in TRANSPOSE_SHAPES:
            yield f"transpose {kind} {m}x{n}", "transpose", [matrix(kind, m, n)]
        for m, n in ELEMENT_SHAPES:
            a, b, s = matrix(kind, m, n), matrix(kind, m, n, 1), scalar(kind, f"{m}x{n}")
            for symbol in "+-":
                yield f"{symbol} {kind} {m}x{n}", symbol, [a, b]
            for symbol in "+-*":
                yield f"{symbol} {kind} {m}x{n} scalar", symbol, [a, s]
                yield f"{symbol} {kind} scalar {m}x{n}", symbol, [s, a]
            yield f"/ {kind} {m}x{n} scalar", "/", [a, s]
            yield f"== {kind} {m}x{n}", "==", [a, b]
            yield f"== {kind} {m}x{n} itself", "==", [a, a]
            for exponent in EXPONENTS:
                yield f"** {kind} {m}x{n} {exponent}", "**", [a, exponent]
        for m, n in VECTOR_SHAPES:
            v = matrix(kind, m, n)
            yield f"sum {kind} {m}x{n}", "sum", [v]
            yield f"mean {kind} {m}x{n}", "mean", [v]
        a, b = matrix(kind, 17, 33), matrix(kind, 17, 33, 1)
        yield f"insertRow {kind}", "insertRow", [a, b[3], 9]
        yield f"insertRow {kind} value", "insertRow", [a, b[0][0], 17]
        yield f"insertCol {kind}", "insertCol", [a, [row[5] for row in b], 0]
        yield f"insertCol {kind} value", "insertCol", [a, b[1][1], 20]
        yield f"hStack {kind}", "hStack", [a, b]
        yield f"vStack {kind}", "vStack", [a, b]
        yield f"extractMatrix {kind}", "extractMatrix", [a, (2, 16), (0, 31)]
    # Every structure across the first panel, those with signed zeros across two.
    for structure in STRUCTURES:
        for signed_zeros, sizes in ((False, [65]), (True, [65, 130])):
            for n in sizes:
                a = Rows(structured_rows(SEED, n, structure, signed_zeros))
                name = f"{structure}{' signed zeros' if signed_zeros else ''} {n}"
                yield f"determinant {name}", "determinant", [a]
                yield f"inverse {name}", "inverse", [a]
                if n == 65:
                    yield f"* {name}", "*", [a, a]


# ---- Digests ----------------------------------------------------------------

MASK = 2**64 - 1
GAMMA = 0x9E3779B97F4A7C15
CANONICAL_NAN = 0x7FF8000000000000


def words(value):
    """A result as 64-bit words: a matrix as its shape and elements, a number as its bits, a bool as 0 or 1."""
    if isinstance(value, bool):
        return [int(value)]
    if isinstance(value, float):
        return [bits(value)]
    rows, cols = len(value), len(value[0]) if value else 0
    return [rows, cols] + [bits(x) for row in value for x in row]


def bits(x):
    return CANONICAL_NAN if x != x else struct.unpack("<Q", struct.pack("<d", x))[0]


def digest(value):
    """Each word mixed in with SplitMix64's finaliser: any changed bit changes the digest."""
    h = GAMMA
    for w in words(value):
        z = h ^ w
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        h = ((z ^ (z >> 31)) + GAMMA) & MASK
    return f"{h:016x}"


# ---- Running the workload in Python -----------------------------------------

SYMBOLS = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv, "==": operator.eq,
           "**": operator.pow}


class Module:
    @staticmethod
    def matrix(rows):
        from tavrelPy import Matrix

        return Matrix(rows)

    binary = staticmethod(lambda symbol, a, b: SYMBOLS[symbol](a, b))
    call = staticmethod(lambda name, obj, args: getattr(obj, name)(*args))

    @staticmethod
    def rows(m):
        nrows, ncols = m.shape()
        return [[m[i, j] for j in range(ncols)] for i in range(nrows)]


class Reference:
    matrix = staticmethod(model.from_rows)
    binary = staticmethod(model.binary)
    call = staticmethod(model.call)
    rows = staticmethod(lambda m: m.rows)


def line(label, operation, operands, backend):
    args = [backend.matrix(x) if isinstance(x, Rows) else x for x in operands]
    try:
        if operation in SYMBOLS:
            result = backend.binary(operation, *args)
        else:
            result = backend.call(operation, args[0], args[1:])
    except (ValueError, RuntimeError, IndexError) as error:
        return f"{label} raises {error}"
    if isinstance(result, (bool, float)):
        return f"{label} {digest(result)}"
    elements = backend.rows(result)
    if operation == "**":
        base, exponent = operands
        differing = sum(not ref.same_bits(x, ref.c_pow(e, exponent))
                        for row, base_row in zip(elements, base) for x, e in zip(row, base_row))
        return f"{label} equals pow" if not differing else f"{label} differs from pow in {differing} elements"
    return f"{label} {digest(elements)}"


# ---- The workload as a file for the C++ driver --------------------------------
#
# Little-endian throughout. A case is: label, operation (each a u64 length and
# its bytes), the number of operands, and each operand as a tag byte and its
# value: M rows cols then the elements row by row, S one double, I one u64,
# V a u64 count then the doubles, P two u64.


def encode_text(text):
    data = text.encode()
    return struct.pack("<Q", len(data)) + data


def encode_operand(x):
    if isinstance(x, Rows):
        return b"M" + struct.pack(f"<QQ{len(x) * len(x[0])}d", len(x), len(x[0]), *(e for row in x for e in row))
    if isinstance(x, float):
        return b"S" + struct.pack("<d", x)
    if isinstance(x, int):
        return b"I" + struct.pack("<Q", x)
    if isinstance(x, tuple):
        return b"P" + struct.pack("<QQ", *x)
    return b"V" + struct.pack(f"<Q{len(x)}d", len(x), *x)


def write(path):
    with open(path, "wb") as out:
        for label, operation, operands in cases():
            out.write(encode_text(label) + encode_text(operation) + struct.pack("<Q", len(operands)))
            for x in operands:
                out.write(encode_operand(x))


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "write" and len(sys.argv) == 3:
        write(sys.argv[2])
    elif command in ("module", "reference") and len(sys.argv) == 2:
        backend = Module if command == "module" else Reference
        for label, operation, operands in cases():
            print(line(label, operation, operands, backend), flush=True)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
