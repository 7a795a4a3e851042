"""The allocation floor of a result: bench/floor.cpp, built like the module and run in this process."""
import ctypes
import functools
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "bench" / "floor"
BIN = Path(sys.executable).parent  # the venv's cmake and ninja, which build the module too


@functools.cache
def _floor_functions():
    """Configures and builds the floor from the project's CMakeLists.txt, where pybind11_add_module
    in a Release build gives it the module's compiler and flags (-O3, LTO, -ffp-contract=off, ...)."""
    import pybind11

    subprocess.run([BIN / "cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={BIN / 'ninja'}",
                    "-DCMAKE_BUILD_TYPE=Release", "-DTAVREL_BENCH_FLOOR=ON", f"-DPython_EXECUTABLE={sys.executable}",
                    f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([BIN / "cmake", "--build", BUILD, "--target", "tavrelFloor"], check=True, stdout=subprocess.DEVNULL)
    library = ctypes.CDLL(str(next(BUILD.glob("tavrelFloor*.so"))))
    functions = (library.floorFromRowsNanoseconds, library.floorFromBlockNanoseconds)
    for function in functions:
        function.argtypes = [ctypes.c_size_t] * 4
        function.restype = ctypes.c_double
    return functions


class Timer:
    """Making and freeing a rows x cols table of row vectors, each row copied from one of
    source_rows source rows, timed like a timeit.Timer on a nanosecond clock: timeit(calls) is the
    nanoseconds of `calls`, with the source rows as separate heap rows or as one block, whichever
    copied faster."""

    def __init__(self, rows, cols, source_rows):
        self.rows, self.cols, self.source_rows = rows, cols, source_rows

    def timeit(self, calls):
        return min(function(self.rows, self.cols, self.source_rows, calls) for function in _floor_functions()) * calls
