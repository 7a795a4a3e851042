#!/usr/bin/env bash
# Builds the C++ tests and the Python module with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs both test suites. The first report
# of either sanitizer stops the run with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

venv="$PWD/.venv"
# -O1 with line tables only: a fraction of the compile time of -O2 -g on the
# kernel tests, and still file:line in every report.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1"
# Without link-time optimisation, which pybind11 turns on for the module: with
# the sanitizers it makes the module's link take longer than all the rest.
configure=("$venv/bin/cmake" -G Ninja "-DCMAKE_MAKE_PROGRAM=$venv/bin/ninja" -DCMAKE_BUILD_TYPE=None
           "-DCMAKE_CXX_FLAGS=$flags" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF)
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1

echo "== Building the C++ tests and the Python module, sanitized"
"${configure[@]}" -S . -B build/sanitize-cpp -DTAVREL_PYTHON=OFF -DTAVREL_TESTS=ON >/dev/null
"${configure[@]}" -S . -B build/sanitize-python -DTAVREL_PYTHON=ON -DPython_EXECUTABLE="$venv/bin/python" \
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
