"""The allocation floor of a result: bench/floor.cpp, built on first use and run in this process."""
import ctypes
import os
import statistics
import subprocess
from pathlib import Path

SOURCE = Path(__file__).resolve().with_name("floor.cpp")
LIBRARY = SOURCE.parents[1] / "build" / "bench" / "libfloor.so"


def _library():
    if not LIBRARY.exists() or LIBRARY.stat().st_mtime < SOURCE.stat().st_mtime:
        LIBRARY.parent.mkdir(parents=True, exist_ok=True)
        compiler = os.environ.get("CXX", "c++")
        subprocess.run([compiler, "-std=c++17", "-O2", "-shared", "-fPIC", str(SOURCE), "-o", str(LIBRARY)], check=True)
    library = ctypes.CDLL(str(LIBRARY))
    library.floorNanoseconds.argtypes = [ctypes.c_size_t, ctypes.c_size_t, ctypes.c_size_t]
    library.floorNanoseconds.restype = ctypes.c_double
    return library


_floor = None


def floor_ns(rows, cols, budget):
    """Median time of making and freeing a rows x cols table of row vectors, each element written once."""
    global _floor
    _floor = _floor or _library().floorNanoseconds
    calls = 1
    while _floor(rows, cols, calls) * calls < budget.batch_ns:
        calls *= 2
    return statistics.median(_floor(rows, cols, calls) for _ in range(budget.max_rounds))
