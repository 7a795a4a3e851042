#!/usr/bin/env bash
# make fuzz: coverage-guided fuzzing with AddressSanitizer and
# UndefinedBehaviorSanitizer, FUZZ_SECONDS (default 60) for each harness:
#
#   kernels  libFuzzer on tests/fuzz/kernel_case.hpp: every instruction set's
#            kernels against the plain loops, bit for bit
#   module   atheris on tests/python/fuzz_program.py: programs of calls on
#            the module, every route against the registered one and the model
#
#   scripts/fuzz.sh [kernels] [module]      (both when none is named)
#
# Each harness starts from its committed inputs in tests/fuzz/ (seeds and
# every input that once found a fault) and its own earlier findings of
# coverage in build/fuzz/, where new inputs go; the committed folders are only
# read. A finding stops its harness with the input in build/fuzz/ (the name
# is printed) and fails the run: fix it, then commit the input to the corpus,
# which make test replays.
set -euo pipefail
cd "$(dirname "$0")/.."

venv="$PWD/.venv"
out=build/fuzz
seconds="${FUZZ_SECONDS:-60}"
harnesses=("$@")
[ $# -eq 0 ] && harnesses=(kernels module)

scripts/ensure-packages.sh clang libclang-rt-14-dev
mkdir -p "$out/kernels-corpus" "$out/module-corpus"

# The kernels run optimised, or an order of a few hundred takes a minute. At
# -O1 UndefinedBehaviorSanitizer's null, alignment and pointer-overflow checks
# on the unrolled tiles take Clang eight minutes, so the kernel fuzzer has the
# checks that bear on its code (array bounds, shifts, integer overflow and
# division, unreachable code) and builds in two. The module's calls are small:
# it is built at -O0 with every check.
common=(-fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
kernel_flags=(-O1 -fsanitize=address,bounds,shift,integer-divide-by-zero,unreachable,return,signed-integer-overflow
              -fsanitize=vla-bound,bool,enum,builtin "${common[@]}")
module_flags=(-O0 -fsanitize=address,undefined "${common[@]}")
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=64

stale() {  # TARGET SOURCE...: true when TARGET is missing or older than a source
  local target=$1
  shift
  [ ! -e "$target" ] || [ -n "$(find "$@" -newer "$target" -print -quit)" ]
}

build_kernels() {
  if stale "$out/kernels_fuzzer" include tests/fuzz/kernel_case.hpp tests/fuzz/kernels_fuzzer.cpp tests/cpp/*.hpp "$0"; then
    clang++ -std=c++17 -ffp-contract=off "${kernel_flags[@]}" -fsanitize=fuzzer -Iinclude -Itests/cpp \
      tests/fuzz/kernels_fuzzer.cpp -o "$out/kernels_fuzzer"
  fi
}

# The module's C++ is instrumented for coverage and the sanitizers; the
# interpreter is not. So one preloaded library brings both runtimes: the
# sanitizers' (without its pre-initialisation part, which only an executable
# may carry) and libFuzzer without its main, whose coverage callbacks then
# override the sanitizer's empty defaults and which atheris drives.
build_module() {
  local runtime
  runtime="$(clang++ -print-runtime-dir)"
  if [ ! -e "$out/asan_with_fuzzer.so" ]; then
    local objects
    objects="$(mktemp -d)"
    (cd "$objects" && ar x "$runtime/libclang_rt.asan-x86_64.a" && rm asan_preinit.cpp.o &&
       mkdir cxx && cd cxx && ar x "$runtime/libclang_rt.asan_cxx-x86_64.a")
    clang++ -shared -o "$out/asan_with_fuzzer.so" "$objects"/*.o "$objects"/cxx/*.o \
      -Wl,--whole-archive "$runtime/libclang_rt.fuzzer_no_main-x86_64.a" -Wl,--no-whole-archive \
      -ldl -lpthread -lrt -lm
    rm -rf "$objects"
  fi
  "$venv/bin/cmake" -G Ninja "-DCMAKE_MAKE_PROGRAM=$venv/bin/ninja" -S . -B "$out/module" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF \
    "-DCMAKE_CXX_FLAGS=${module_flags[*]} -fsanitize=fuzzer-no-link" \
    -DTAVREL_PYTHON=ON -DPython_EXECUTABLE="$venv/bin/python" \
    -Dpybind11_DIR="$("$venv/bin/python" -m pybind11 --cmakedir)" >/dev/null
  "$venv/bin/cmake" --build "$out/module"
}

run_kernels() {
  "$out/kernels_fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$out/kernels-" \
    "$out/kernels-corpus" tests/fuzz/kernels_corpus
}

run_module() {
  compgen -G "$out/module/tavrelPy*.so" >/dev/null  # else the uninstrumented module in .venv would be fuzzed
  # The C++ runtime is preloaded too: the sanitizer hooks C++ exceptions only
  # when it is there at start-up. Python's own allocator would hide the
  # module's heap errors in its pools.
  LD_PRELOAD="$PWD/$out/asan_with_fuzzer.so $(g++ -print-file-name=libstdc++.so)" \
    PYTHONPATH="$PWD/$out/module" PYTHONMALLOC=malloc \
    "$venv/bin/python" tests/fuzz/module_fuzzer.py -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$out/module-" "$out/module-corpus" tests/fuzz/module_corpus
}

echo "== Building the fuzzers"
pids=()
for harness in "${harnesses[@]}"; do
  "build_$harness" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

for harness in "${harnesses[@]}"; do
  echo "== Fuzzing the $harness for $seconds s"
  "run_$harness"
done
