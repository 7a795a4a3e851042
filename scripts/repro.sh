#!/usr/bin/env bash
# make repro: the same bits from every compiler, level, instruction set and
# architecture. The fixed workload of tests/repro/workload.py runs in the
# plain reference orders, in the Python module and in C++ builds (g++ and two
# Clangs at four levels, with and without -ffp-contract=off, and aarch64),
# natively and under qemu with older x86-64 CPU models; every run must print
# tests/repro/digests.txt. The builds without the flag must also have no fused
# multiply-add in their disassembly, while a consumer's own a * b + c still
# fuses and element access still inlines, and the C++ tests built with Clang
# without the flag must pass. Prints one line per configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

venv="$PWD/.venv"
out=build/repro
expected=tests/repro/digests.txt
newest_clang=clang++-22  # the newest Clang Debian offers here
compilers=(g++ clang++ "$newest_clang")
levels=("-O0" "-O2" "-O2 -mavx2" "-O3 -march=native")
aarch64_levels=("-O0" "-O2" "-O3")
flags=("-ffp-contract=off" "")  # with and without

scripts/ensure-packages.sh clang "${newest_clang/++/}" qemu-user g++-aarch64-linux-gnu

rm -rf "$out/rows"
mkdir -p "$out/rows"
"$venv/bin/python" tests/repro/workload.py write "$out/workload.bin"

if grep -qw avx512f /proc/cpuinfo; then native_isa=avx512
elif grep -qw avx2 /proc/cpuinfo; then native_isa=avx2
else native_isa=baseline; fi
native="x86-64, $native_isa kernels"

# ---- Jobs side by side, each reporting in rows of the table ------------------------

slots=$(nproc)
spawn() {
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  "$@" &
}
row_count=0
new_row() { row_count=$((row_count + 1)); ROW=$(printf '%s/rows/%03d' "$out" "$row_count"); }
report() { printf '%s\t%s\t%s\n' "$2" "$3" "$4" >"$1"; }  # ROW CONFIGURATION RUNS_ON RESULT
id_of() { echo "$*" | tr -c 'A-Za-z0-9+=.\n' '_'; }

# "ok", or how the lines in the file differ from the digests.
compared() {
  local differences
  differences=$(diff "$expected" "$1" || true)
  if [ -z "$differences" ]; then echo ok; return; fi
  echo "FAILED: $(grep -c '^>' <<<"$differences" || true) of $(wc -l <"$expected") lines differ," \
    "first: $(grep -m1 '^[<>]' <<<"$differences")"
}

# ROW CONFIGURATION RUNS_ON ISA PROGRAM [RUNNER...]: the program's lines for the
# workload; it must have chosen the ISA's kernels.
run_workload() {
  local row=$1 config=$2 runs_on=$3 isa=$4 program=$5 output status=0
  shift 5
  output="$out/run-$(basename "$row")"
  "$@" "$program" "$out/workload.bin" >"$output.txt" 2>"$output.err" || status=$?
  if [ "$status" -ne 0 ]; then
    report "$row" "$config" "$runs_on" "FAILED: exit status $status (see $output.err)"
  elif ! grep -q "run_workload: $isa kernels" "$output.err"; then
    report "$row" "$config" "$runs_on" "FAILED: did not run the $isa kernels (see $output.err)"
  else
    report "$row" "$config" "$runs_on" "$(compared "$output.txt")"
  fi
}

python_run() {  # ROW CONFIGURATION RUNS_ON MODE
  "$venv/bin/python" tests/repro/workload.py "$4" >"$out/python-$4.txt" 2>"$out/python-$4.err" || true
  report "$1" "$2" "$3" "$(compared "$out/python-$4.txt")"
}

# What is wrong with the object of a build without the flag: fused
# multiply-adds (the driver has no a * b + c of its own, so any is the
# library's) or, once optimised on x86-64, a broadcast left out of line.
object_problems() {  # OBJDUMP OBJECT LEVEL
  local fused symbols
  fused=$(tests/repro/functions_with.sh fma "$1" "$2")
  [ -z "$fused" ] || echo "fused multiply-adds in $(head -n 2 <<<"$fused" | cut -c1-70 | paste -sd ';') "
  symbols=$(nm -C "$2")
  if [ "$3" != -O0 ] && grep -q 'tavrel::detail::broadcast' <<<"$symbols"; then echo "a broadcast is not inlined"; fi
}

# CXX OBJDUMP LEVEL FLAG RUNS_ON ISA RUNNER...: builds the driver without
# warnings, checks its object when built without the flag, and runs it;
# returns 1 after reporting a failure.
build_driver() {
  local cxx=$1 objdump=$2 level=$3 flag=$4 id problems
  id=$(id_of "$cxx $level $flag")
  # shellcheck disable=SC2086 # the level and the flag are lists of options
  if ! "$cxx" -std=c++17 -Wall -Wextra -Werror $level $flag -Iinclude -c tests/repro/run_workload.cpp \
      -o "$out/$id.o" 2>"$out/$id.log" || ! "$cxx" -static "$out/$id.o" -o "$out/$id" 2>>"$out/$id.log"; then
    echo "does not build without warnings (see $out/$id.log)"
  elif [ -z "$flag" ]; then
    object_problems "$objdump" "$out/$id.o" "$level"
  fi
}

x86_driver() {  # CXX LEVEL FLAG ROW [HASWELL_ROW NEHALEM_ROW]
  local cxx=$1 level=$2 flag=$3 row=$4 config problems program
  config=$(echo "$cxx $level $flag" | sed 's/ *$//')
  program="$out/$(id_of "$cxx $level $flag")"
  problems=$(build_driver "$cxx" objdump "$level" "$flag")
  if [ -n "$problems" ]; then report "$row" "$config" "$native" "FAILED: $problems"; return; fi
  run_workload "$row" "$config" "$native" "$native_isa" "$program"
  if [ $# -eq 6 ]; then
    run_workload "$5" "$config" "qemu-x86_64 -cpu Haswell-v4, avx2 kernels" avx2 "$program" qemu-x86_64 -cpu Haswell-v4
    run_workload "$6" "$config" "qemu-x86_64 -cpu Nehalem-v1, baseline kernels" baseline "$program" qemu-x86_64 -cpu Nehalem-v1
  fi
}

aarch64_driver() {  # LEVEL FLAG ROW
  local config problems program runs_on="qemu-aarch64, baseline kernels"
  config=$(echo "aarch64-linux-gnu-g++ $1 $2" | sed 's/ *$//')
  program="$out/$(id_of "aarch64-linux-gnu-g++ $1 $2")"
  problems=$(build_driver aarch64-linux-gnu-g++ aarch64-linux-gnu-objdump "$1" "$2")
  if [ -n "$problems" ]; then report "$3" "$config" "$runs_on" "FAILED: $problems"; return; fi
  run_workload "$3" "$config" "$runs_on" baseline "$program" qemu-aarch64
}

# A consumer's own code beside the header, without the flag, for a target
# with FMA (AVX2 and FMA on x86-64, whatever this machine has).
consumer_check() {  # ROW CXX OBJDUMP OPTIONS...
  local row=$1 cxx=$2 objdump=$3 id problems="" fused calls
  shift 3
  id=$(id_of "consumer $cxx $*")
  if ! "$cxx" -std=c++17 -Wall -Wextra -Werror "$@" -Iinclude -c tests/repro/consumer.cpp -o "$out/$id.o" \
      2>"$out/$id.log"; then
    report "$row" "consumer code, $cxx $*" "(disassembly)" "FAILED: does not build (see $out/$id.log)"
    return
  fi
  fused=$(tests/repro/functions_with.sh fma "$objdump" "$out/$id.o")
  calls=$(tests/repro/functions_with.sh calls "$objdump" "$out/$id.o")
  grep -q '^consumerMultiplyAdd' <<<"$fused" || problems="its a * b + c is not fused "
  ! grep -q '^consumerTrace.* -> tavrel::' <<<"$calls" || problems+="element access is not inlined"
  report "$row" "consumer code, $cxx $*" "(disassembly)" \
    "$([ -z "$problems" ] && echo "ok: own a * b + c fused, m(i, j) inlined" || echo "FAILED: $problems")"
}

clang_tests() {  # ROW
  local build="$out/clang-tests" config="C++ tests, $newest_clang -O3 -march=native"
  if "$venv/bin/cmake" -S . -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$venv/bin/ninja" \
      -DCMAKE_CXX_COMPILER="$newest_clang" -DTAVREL_PYTHON=OFF -DTAVREL_TESTS=ON >"$build.log" 2>&1 &&
      "$venv/bin/cmake" --build "$build" -j 1 --target tavrel_tests_unprotected >>"$build.log" 2>&1 &&
      "$build/tests/cpp/tavrel_tests_unprotected" --gtest_brief=1 >>"$build.log" 2>&1; then
    report "$1" "$config" "$native" "ok: $(grep -oE 'PASSED  \] [0-9]+ tests?' "$build.log" | cut -d' ' -f4-) passed"
  else
    report "$1" "$config" "$native" "FAILED (see $build.log)"
  fi
}

# ---- The configurations ---------------------------------------------------------------

new_row && spawn clang_tests "$ROW"
new_row && spawn python_run "$ROW" "reference orders (plain Python)" "-" reference
new_row && spawn python_run "$ROW" "tavrelPy module (.venv)" "$native" module
for cxx in "${compilers[@]}"; do
  for level in "${levels[@]}"; do
    for flag in "${flags[@]}"; do
      rows=()
      new_row && rows+=("$ROW")
      # Without -march the build runs on older CPUs too: their kernels, without the flag.
      if [ "$level" = -O2 ] && [ -z "$flag" ]; then new_row && rows+=("$ROW") && new_row && rows+=("$ROW"); fi
      spawn x86_driver "$cxx" "$level" "$flag" "${rows[@]}"
    done
  done
  new_row && spawn consumer_check "$ROW" "$cxx" objdump -O3 -march=x86-64-v3
done
for level in "${aarch64_levels[@]}"; do
  for flag in "${flags[@]}"; do
    new_row && spawn aarch64_driver "$level" "$flag" "$ROW"
  done
done
new_row && spawn consumer_check "$ROW" aarch64-linux-gnu-g++ aarch64-linux-gnu-objdump -O3
wait

# ---- The table ----------------------------------------------------------------------------

cat "$out"/rows/* | awk -F'\t' '
  { config[NR] = $1; runs_on[NR] = $2; result[NR] = $3
    if (length($1) > w1) w1 = length($1); if (length($2) > w2) w2 = length($2) }
  END { printf "%-" w1 "s  %-" w2 "s  %s\n", "configuration", "runs on", "result"
        for (i = 1; i <= NR; i++) printf "%-" w1 "s  %-" w2 "s  %s\n", config[i], runs_on[i], result[i] }'
failed=$(cat "$out"/rows/* | cut -f3 | grep -c '^FAILED' || true)
reported=$(find "$out/rows" -type f | wc -l)
if [ "$failed" -gt 0 ] || [ "$reported" -ne "$row_count" ]; then
  echo "repro: $failed of $row_count configurations failed, $((row_count - reported)) did not report" >&2
  exit 1
fi
echo "repro: all $row_count configurations agree with $expected"
