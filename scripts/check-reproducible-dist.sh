#!/usr/bin/env bash
# Checks that the release artifacts build reproducibly: `make dist` in two
# fresh clones of the current commit, in different folders, must give the same
# files byte for byte (compared by SHA-256). Uncommitted changes are not part
# of the check. The clones use the venvs given, so only the builds run twice.
#
#   scripts/check-reproducible-dist.sh VENV VENV_FT   (absolute paths; make test-dist-reproducible)
set -euo pipefail
cd "$(dirname "$0")/.."
venv="$1" venv_ft="$2"
commit="$(git rev-parse HEAD)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for clone in first second; do
  echo "== make dist in a fresh clone of ${commit:0:12} ($clone)"
  git clone -q --no-checkout . "$work/$clone"
  git -C "$work/$clone" checkout -q "$commit"
  make -C "$work/$clone" dist VENV="$venv" VENV_FT="$venv_ft" >"$work/$clone.log" 2>&1 \
    || { cat "$work/$clone.log"; exit 1; }
  (cd "$work/$clone/dist" && sha256sum -- *) >"$work/$clone.sha256"
done
cat "$work/first.sha256"
if ! diff "$work/first.sha256" "$work/second.sha256"; then
  echo "error: two builds of ${commit:0:12} differ" >&2
  exit 1
fi
echo "identical: $(wc -l <"$work/first.sha256") artifacts"
