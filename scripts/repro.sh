#!/usr/bin/env bash
# make repro: the same bits from every compiler, level, instruction set,
# architecture, floating-point environment and mix of targets. The fixed
# workload of tests/repro/workload.py runs in the plain reference orders, in
# the Python module and in C++ builds (g++ and two Clangs at four levels
# without -ffp-contract=off, and at -O2 with it; GCC for aarch64, armhf, i686,
# ppc64le, s390x and riscv64), natively and under qemu with older x86-64 CPU models; every
# run must print tests/repro/digests.txt, also when the program has set
# rounding upward and flush-to-zero first. Every build passes the strict
# warning set with -Werror. The builds without the flag must also have no
# fused multiply-add in their disassembly, while a consumer's own a * b + c
# still fuses and element access still inlines, and the C++ tests built with
# Clang without the flag must pass. Each option the header refuses must stop
# the compilation with its own message, and two files compiled for different
# x86-64 targets must share no function of the library. Prints one line per
# configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

venv="$PWD/.venv"
out=build/repro
expected=tests/repro/digests.txt
newest_clang=clang++-22  # the newest Clang Debian offers here
compilers=(g++ clang++ "$newest_clang")
levels=("-O0" "-O2" "-O2 -mavx2" "-O3 -march=native")
aarch64_levels=("-O0" "-O2" "-O3")
# Without the flag at every level; with it at -O2 only, the documented build:
# the flag can only take freedom from the compiler, so the rows without it
# are the stricter proof.
flags=("-ffp-contract=off" "")
flagged_level=-O2
# Debian architectures: GCC cross compiler, its qemu, the kernels it runs there.
# i686 gets only -msse2: the header computes with SSE2 by itself.
cross_archs=(armhf i686 ppc64le s390x riscv64)
declare -A cross_cxx=([armhf]=arm-linux-gnueabihf-g++ [i686]="i686-linux-gnu-g++ -msse2"
  [ppc64le]=powerpc64le-linux-gnu-g++ [s390x]=s390x-linux-gnu-g++ [riscv64]=riscv64-linux-gnu-g++)
declare -A cross_qemu=([armhf]=qemu-arm [i686]=qemu-i386 [ppc64le]=qemu-ppc64le [s390x]=qemu-s390x
  [riscv64]=qemu-riscv64)
declare -A cross_isa=([armhf]=baseline [i686]=avx2 [ppc64le]=baseline [s390x]=baseline [riscv64]=baseline)
cross_levels=("-O0" "-O2")
strict=(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast -Werror)

scripts/ensure-packages.sh clang "${newest_clang/++/}" qemu-user g++-aarch64-linux-gnu g++-arm-linux-gnueabihf \
  g++-i686-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu g++-riscv64-linux-gnu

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
# workload; it must have chosen the ISA's kernels. With HOSTILE=hostile set,
# the program first sets rounding upward and flush-to-zero.
run_workload() {
  local row=$1 config=$2 runs_on=$3 isa=$4 program=$5 output status=0
  shift 5
  output="$out/run-$(basename "$row")"
  # shellcheck disable=SC2086 # HOSTILE is empty or one word
  "$@" "$program" "$out/workload.bin" ${HOSTILE:-} >"$output.txt" 2>"$output.err" || status=$?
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

# CXX OBJDUMP LEVEL FLAG: builds the driver without warnings of the strict
# set and checks its object when built without the flag; prints what is wrong.
build_driver() {
  local cxx=$1 objdump=$2 level=$3 flag=$4 id
  id=$(id_of "$cxx $level $flag")
  # shellcheck disable=SC2086 # the compiler, the level and the flag are lists of words
  if ! $cxx -std=c++17 "${strict[@]}" $level $flag -Iinclude -c tests/repro/run_workload.cpp \
      -o "$out/$id.o" 2>"$out/$id.log" || ! $cxx -static "$out/$id.o" -o "$out/$id" 2>>"$out/$id.log"; then
    echo "does not build without warnings (see $out/$id.log)"
  elif [ -z "$flag" ]; then
    object_problems "$objdump" "$out/$id.o" "$level"
  fi
}

x86_driver() {  # CXX LEVEL FLAG ROW [HASWELL_ROW NEHALEM_ROW HOSTILE_ROW FAST_MATH_LINK_ROW MIXED_ROW]
  local cxx=$1 level=$2 flag=$3 row=$4 config problems program
  config=$(echo "$cxx $level $flag" | sed 's/ *$//')
  program="$out/$(id_of "$cxx $level $flag")"
  problems=$(build_driver "$cxx" objdump "$level" "$flag")
  if [ -n "$problems" ]; then
    for row in "${@:4}"; do report "$row" "$config" "$native" "FAILED: $problems"; done
    return
  fi
  run_workload "$row" "$config" "$native" "$native_isa" "$program"
  if [ $# -ge 6 ]; then
    run_workload "$5" "$config" "qemu-x86_64 -cpu Haswell-v4, avx2 kernels" avx2 "$program" qemu-x86_64 -cpu Haswell-v4
    run_workload "$6" "$config" "qemu-x86_64 -cpu Nehalem-v1, baseline kernels" baseline "$program" qemu-x86_64 -cpu Nehalem-v1
  fi
  if [ $# -eq 9 ]; then
    HOSTILE=hostile run_workload "$7" "$config" "$native, rounding upward, flush-to-zero" "$native_isa" "$program"
    fast_math_link "$8" "$cxx" "$program.o" "$config"
    mixed_targets "$9" "$cxx" "$program.o" "$level"
  fi
}

# ARCH LEVEL FLAG ROW [HOSTILE_ROW]: a GCC cross build under qemu.
cross_driver() {
  local arch=$1 cxx objdump config problems program runs_on row
  cxx=${cross_cxx[$arch]:-aarch64-linux-gnu-g++}
  objdump="${cxx%%-g++*}-objdump"
  runs_on="${cross_qemu[$arch]:-qemu-aarch64}, ${cross_isa[$arch]:-baseline} kernels"
  config=$(echo "$cxx $2 $3" | sed 's/ *$//')
  program="$out/$(id_of "$cxx $2 $3")"
  problems=$(build_driver "$cxx" "$objdump" "$2" "$3")
  if [ -n "$problems" ]; then
    for row in "${@:4}"; do report "$row" "$config" "$runs_on" "FAILED: $problems"; done
    return
  fi
  run_workload "$4" "$config" "$runs_on" "${cross_isa[$arch]:-baseline}" "$program" "${cross_qemu[$arch]:-qemu-aarch64}"
  if [ $# -eq 5 ]; then
    local modes="rounding upward"
    case $arch in aarch64 | armhf | i686) modes+=", flush-to-zero" ;; esac  # the others have none
    HOSTILE=hostile run_workload "$5" "$config" "$runs_on, $modes" \
      "${cross_isa[$arch]:-baseline}" "$program" "${cross_qemu[$arch]:-qemu-aarch64}"
  fi
}

# ROW CXX OBJECT CONFIG: the object linked with -ffast-math, whose start-up
# code turns on flush-to-zero and denormals-are-zero for the whole program.
fast_math_link() {
  local program="${3%.o}-fast-math-link"
  if ! "$2" -static -ffast-math "$3" -o "$program" 2>"$program.log"; then
    report "$1" "$4, linked with -ffast-math" "$native" "FAILED: does not link (see $program.log)"
    return
  fi
  run_workload "$1" "$4, linked with -ffast-math" "$native, flush-to-zero from start-up" "$native_isa" "$program"
}

# ROW CXX OBJECT LEVEL: the driver compiled a second time for x86-64-v4 (its
# main renamed, never called) beside this object: the two must share no
# function of the library, in whichever order they are linked. (The standard
# library's templates that both instantiate are shared, as the README says.)
mixed_targets() {
  local row=$1 cxx=$2 object=$3 level=$4 wide config shared
  wide="${object%.o}-x86-64-v4.o"
  config="$cxx $level and $cxx $level -march=x86-64-v4, two files of one program"
  # shellcheck disable=SC2086 # the level is a list of options
  if ! "$cxx" -std=c++17 "${strict[@]}" $level -march=x86-64-v4 -Dmain=workloadOfWideFile -Iinclude \
      -c tests/repro/run_workload.cpp -o "$wide" 2>"$wide.log"; then
    report "$row" "$config" "(symbols)" "FAILED: does not build (see $wide.log)"
    return
  fi
  shared=$(comm -12 <(library_functions "$object") <(library_functions "$wide"))
  if [ -z "$(library_functions "$object")" ] || [ -z "$(library_functions "$wide")" ]; then
    report "$row" "$config" "(symbols)" "FAILED: an object defines no function of the library"
  elif [ -n "$shared" ]; then
    report "$row" "$config" "(symbols)" "FAILED: both define $(head -n 1 <<<"$shared" | cut -c1-80)"
  else
    report "$row" "$config" "(symbols)" "ok: no function of the library in both"
  fi
}
library_functions() { nm --defined-only --extern-only "$1" | awk '{print $3}' | c++filt | grep 'tavrel::' | sort -u; }

# ROW CXX OPTION MESSAGE: the header must refuse to compile with OPTION,
# with an #error whose message contains MESSAGE.
refused_option() {
  local row=$1 cxx=$2 option=$3 message=$4 id config
  id=$(id_of "refused $cxx $option")
  config="$cxx $option"
  # shellcheck disable=SC2086 # the compiler and the option are lists of words
  if $cxx -std=c++17 $option -Iinclude -fsyntax-only tests/repro/consumer.cpp >"$out/$id.log" 2>&1; then
    report "$row" "$config" "(compiler)" "FAILED: compiles"
  elif ! grep -qF -- "$message" <(grep 'error' "$out/$id.log"); then
    report "$row" "$config" "(compiler)" "FAILED: no #error naming $message (see $out/$id.log)"
  else
    report "$row" "$config" "(compiler)" "ok: refused, names $message"
  fi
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
      if [ -n "$flag" ] && [ "$level" != "$flagged_level" ]; then continue; fi
      rows=()
      new_row && rows+=("$ROW")
      # Without -march the build runs on older CPUs too: their kernels, without the flag;
      # g++'s also in a hostile environment, linked with -ffast-math, and beside a wider file.
      if [ "$level" = -O2 ] && [ -z "$flag" ]; then new_row && rows+=("$ROW") && new_row && rows+=("$ROW"); fi
      if [ "$level" = -O2 ] && [ -z "$flag" ] && [ "$cxx" = g++ ]; then
        for _ in 1 2 3; do new_row && rows+=("$ROW"); done
      fi
      spawn x86_driver "$cxx" "$level" "$flag" "${rows[@]}"
    done
  done
  new_row && spawn consumer_check "$ROW" "$cxx" objdump -O3 -march=x86-64-v3
done
for level in "${aarch64_levels[@]}"; do
  for flag in "${flags[@]}"; do
    if [ -n "$flag" ] && [ "$level" != "$flagged_level" ]; then continue; fi
    rows=()
    new_row && rows+=("$ROW")
    if [ "$level" = -O2 ] && [ -z "$flag" ]; then new_row && rows+=("$ROW"); fi
    spawn cross_driver aarch64 "$level" "$flag" "${rows[@]}"
  done
done
# Without the flag: the header alone keeps these targets' fused multiply-adds out.
for arch in "${cross_archs[@]}"; do
  for level in "${cross_levels[@]}"; do
    rows=()
    new_row && rows+=("$ROW")
    if [ "$level" = -O2 ]; then new_row && rows+=("$ROW"); fi
    spawn cross_driver "$arch" "$level" "" "${rows[@]}"
  done
done
# Each option the header cannot correct, with the words its message must contain.
new_row && spawn refused_option "$ROW" g++ -ffast-math "-ffast-math"
new_row && spawn refused_option "$ROW" g++ -funsafe-math-optimizations "-funsafe-math-optimizations"
new_row && spawn refused_option "$ROW" g++ "-fassociative-math -fno-signed-zeros -fno-trapping-math" "-fassociative-math"
new_row && spawn refused_option "$ROW" g++ -freciprocal-math "-freciprocal-math"
new_row && spawn refused_option "$ROW" g++ -fno-signed-zeros "-fno-signed-zeros"
new_row && spawn refused_option "$ROW" g++ -ffinite-math-only "-ffinite-math-only"
new_row && spawn refused_option "$ROW" "$newest_clang" -ffast-math "-ffast-math"
new_row && spawn refused_option "$ROW" "$newest_clang" -ffinite-math-only "-ffinite-math-only"
new_row && spawn refused_option "$ROW" "$newest_clang" -ffp-eval-method=extended "FLT_EVAL_METHOD"
new_row && spawn refused_option "$ROW" i686-linux-gnu-g++ "" "-msse2 -mfpmath=sse"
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
