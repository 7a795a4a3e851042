#!/usr/bin/env bash
# Builds the C++ tests and the Python module with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs both test suites. The first report
# of either sanitizer stops the run with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

venv="$PWD/.venv"
# Line tables only: file:line in every report at a fraction of the compile
# time of -g. The C++ tests at -O1, a fraction of the compile time of -O2 on
# the kernel tests, which run large orders; the module, whose tests make small
# calls, at -O0 and without the link-time optimisation pybind11 turns on:
# at -O1 its two large files took ten minutes each under the sanitizers.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1"
configure=("$venv/bin/cmake" -G Ninja "-DCMAKE_MAKE_PROGRAM=$venv/bin/ninja" -DCMAKE_BUILD_TYPE=None
           -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF)
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1

echo "== Building the C++ tests and the Python module, sanitized"
"${configure[@]}" "-DCMAKE_CXX_FLAGS=$flags -O1" -S . -B build/sanitize-cpp -DTAVREL_PYTHON=OFF -DTAVREL_TESTS=ON >/dev/null
"${configure[@]}" "-DCMAKE_CXX_FLAGS=$flags -O0" -S . -B build/sanitize-python -DTAVREL_PYTHON=ON \
  -DPython_EXECUTABLE="$venv/bin/python" \
  -Dpybind11_DIR="$("$venv/bin/python" -m pybind11 --cmakedir)" >/dev/null
# Side by side: one kernel test file alone would leave a core idle.
# The portable test build only: the CPU-specific copies test compiler flags, not memory.
"$venv/bin/cmake" --build build/sanitize-cpp --target tavrel_tests &
cpp_build=$!
"$venv/bin/cmake" --build build/sanitize-python
wait "$cpp_build"

echo "== C++ tests, sanitized"
(cd build/sanitize-cpp && "$venv/bin/ctest" -j "$(nproc)" --output-on-failure -E '_NOT_BUILT$')

echo "== Python tests against the sanitized module"
# The interpreter is not built with the sanitizer, so its runtime is preloaded,
# and the C++ runtime with it: the sanitizer hooks C++ exceptions only when
# that is loaded at start-up. The interpreter's own allocations still alive at
# exit are not leaks of the module.
export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
export LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libstdc++.so)"
export PYTHONPATH="$PWD/build/sanitize-python" PYTHONMALLOC=malloc
"$venv/bin/python" -c 'import tavrelPy, sys; sys.exit("sanitize-python" not in tavrelPy.__file__)'
# Reports go straight to the terminal: a sanitizer ends the process at once.
# The C++ package tests build plain C++ consumers: nothing for the sanitizers.
TAVREL_HYPOTHESIS_PROFILE="${TAVREL_HYPOTHESIS_PROFILE:-short}" "$venv/bin/python" -m pytest -q --capture=sys \
  --ignore=tests/python/test_cpp_package.py tests/python
