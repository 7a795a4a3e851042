"""Every operation computes under the default floating-point environment,
whatever the caller's, and gives the caller's back unchanged.

The caller's environment here is what another extension module built with
-ffast-math leaves in a process (flush-to-zero and denormals-are-zero), plus
upward rounding. It is set through glibc's fenv functions; flush-to-zero and
denormals-are-zero are bits of MXCSR, which fesetenv loads from its fenv_t."""

import ctypes
import platform
import struct
from contextlib import contextmanager

import pytest
from matrix_helpers import ROUNDING_MODES, Plain, libm, outcome

from tavrelPy import Matrix

pytestmark = pytest.mark.skipif(platform.machine() != "x86_64", reason="sets x86-64's MXCSR")

FE_UPWARD = ROUNDING_MODES["upward"]
FENV_SIZE, MXCSR_OFFSET = 32, 28  # glibc's fenv_t on x86-64
FLUSH_TO_ZERO, DENORMALS_ARE_ZERO = 0x8000, 0x0040
MXCSR_CONTROLS = 0xFFC0  # all but the status flags


def controls():
    """The rounding mode (of the x87 unit, which the C library reads) and MXCSR's control bits."""
    env = ctypes.create_string_buffer(FENV_SIZE)
    libm.fegetenv(env)
    return libm.fegetround(), struct.unpack_from("<I", env, MXCSR_OFFSET)[0] & MXCSR_CONTROLS


@contextmanager
def hostile_environment():
    """Rounding upward, flush-to-zero and denormals-are-zero, as long as the block runs."""
    saved = ctypes.create_string_buffer(FENV_SIZE)
    libm.fegetenv(saved)
    env = ctypes.create_string_buffer(saved.raw)
    mxcsr = struct.unpack_from("<I", env, MXCSR_OFFSET)[0]
    struct.pack_into("<I", env, MXCSR_OFFSET, mxcsr | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO)
    libm.fesetenv(env)
    libm.fesetround(FE_UPWARD)
    try:
        yield
    finally:
        libm.fesetenv(saved)


# Each call gives other bits, or another outcome, in that environment unless
# the operation computes in the default one. The literals are compiled before
# the environment changes.
CALLS = {
    "product, rounded": lambda M: M([[2.4, 9.4]]) * M([[4.9], [4.9]]),
    "a subnormal result": lambda M: M([[1e-300]]) * 1e-10,
    "subnormal operands": lambda M: M([[5e-324, 1e-310]]) + M([[5e-324, -0.0]]),
    "division by a subnormal": lambda M: M([[1.0]]) / 5e-324,
    "sum": lambda M: M(1, 10, 0.1).sum(),
    "mean": lambda M: M([[0.1], [0.2], [0.4]]).mean(),
    "determinant": lambda M: M([[0.1, 0.2], [0.3, 0.7]]).determinant(),
    "inverse": lambda M: M([[4, 7], [2, 6]]).inverse(),
    "equality at the tolerance": lambda M: M([[1e-9]]) == M([[-1e-30]]),
    "power": lambda M: M([[2.0, 3.0]]) ** 0.5,
    "text form": lambda M: str(M([[0.1, 2.0 / 3.0]])),
    "a failure": lambda M: M([[1.0, 2.0], [2.0, 4.0]]).inverse(),
}


@pytest.mark.parametrize("cls", [Matrix, Plain], ids=["quick routes", "registered routes"])
def test_operations_compute_in_the_default_environment_and_give_the_callers_back(cls):
    expected = {name: outcome(lambda: call(cls)) for name, call in CALLS.items()}
    with hostile_environment():
        hostile = controls()
        assert hostile[0] == FE_UPWARD
        assert hostile[1] & (FLUSH_TO_ZERO | DENORMALS_ARE_ZERO) == FLUSH_TO_ZERO | DENORMALS_ARE_ZERO
        for name, call in CALLS.items():
            assert outcome(lambda: call(cls)) == expected[name], name
            assert controls() == hostile, name
