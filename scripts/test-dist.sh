#!/usr/bin/env bash
# Tests each artifact in dist/ as a user gets it: installed by pip into a fresh
# venv of its interpreter (the wheels as they are, the sdist built by pip in
# build isolation), then the Python test suite run against that installation.
#
# The tests come from the sdist, unpacked apart from this checkout: the folder
# holds no built module, and the run starts in an empty folder, so the only
# tavrelPy to import is the installed one (checked before the suite runs).
# The artifacts hold the code make test has already tested at length, so the
# random call sequences run in the short profile, and the C++ package tests,
# which build the sdist's C++ sources and no artifact, run with the sdist only.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

python="$(scripts/find-python.sh)"
python_ft="$(scripts/ensure-python-ft.sh)"
artifact() {
  local found=(dist/$1)
  [ -f "${found[0]}" ] || { echo "error: no dist/$1; run make dist first" >&2; exit 1; }
  echo "$root/${found[0]}"
}
sdist="$(artifact 'tavrel-*.tar.gz')"
wheel="$(artifact 'tavrel-*-cp313-cp313-manylinux_*_x86_64.whl')"
wheel_ft="$(artifact 'tavrel-*-cp313-cp313t-manylinux_*_x86_64.whl')"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tar -xzf "$sdist" -C "$work"
tests="$(ls -d "$work"/tavrel-*)/tests/python"

# test_in_fresh_venv NAME INTERPRETER ARTIFACT PYTEST_OPTIONS REQUIREMENTS_FILE...
test_in_fresh_venv() {
  local name="$1" interpreter="$2" artifact="$3" options="$4"
  shift 4
  local venv="$work/venv-$name" run="$work/run-$name" requirements=()
  for file in "$@"; do requirements+=(-r "$root/$file"); done
  echo "== $(basename "$artifact") on $("$interpreter" -c 'import sys; print(sys.implementation.cache_tag + sys.abiflags)')"
  "$interpreter" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --disable-pip-version-check "${requirements[@]}" "$artifact"
  mkdir "$run"
  (
    cd "$run"
    "$venv/bin/python" -c '
import sys, sysconfig, tavrelPy
print("tavrelPy from", tavrelPy.__file__)
sys.exit(not tavrelPy.__file__.startswith(sysconfig.get_path("platlib") + "/"))'
    # shellcheck disable=SC2086 # the options are a list of words
    TAVREL_HYPOTHESIS_PROFILE=short "$venv/bin/python" -m pytest -q -p no:cacheprovider $options "$tests"
  )
}

# The suites run on one core each: the free-threaded one, the longest, beside
# the other two. Each run is a job of its own, so that set -e holds inside it.
# mypy has no wheel for the free-threaded interpreter (its tests skip there).
without_cpp_package="--ignore=$tests/test_cpp_package.py"
test_in_fresh_venv wheel-ft "$python_ft" "$wheel_ft" "$without_cpp_package" requirements-dev.txt >"$work/wheel-ft.log" 2>&1 &
free_threaded=$!
status=0
test_in_fresh_venv wheel "$python" "$wheel" "$without_cpp_package" requirements-dev.txt requirements-typing.txt &
wait $! || status=1
test_in_fresh_venv sdist "$python" "$sdist" "" requirements-dev.txt requirements-typing.txt & wait $! || status=1
wait "$free_threaded" || status=1
cat "$work/wheel-ft.log"
exit "$status"
