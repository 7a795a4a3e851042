"""Results larger than glibc's first heap-trim threshold reuse their freed pages.

In a fresh interpreter glibc returned a large result's freed rows to the system
after every call, and the next call faulted each page in again (128 faults a
call for m.vStack(m) at n = 256, seven times the time).
"""
import platform
import subprocess
import sys

import pytest

CALLS = 20
SCRIPT = f"""
import resource
from tavrelPy import Matrix
m = Matrix([[float(i + j) for j in range(256)] for i in range(256)])
for statement in (lambda: m.vStack(m), lambda: m.hStack(m), lambda: m.transpose().vStack(m)):
    statement()
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    for _ in range({CALLS}):
        statement()
    print(resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before)
"""


@pytest.mark.skipif(platform.libc_ver()[0] != "glibc", reason="the threshold is glibc's")
def test_repeated_large_results_fault_no_pages_in_a_fresh_interpreter(plain_allocator):
    out = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, check=True)
    faults = [int(line) for line in out.stdout.split()]
    assert len(faults) == 3
    assert all(count < CALLS for count in faults), faults
