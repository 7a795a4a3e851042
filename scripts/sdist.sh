#!/usr/bin/env bash
# The source distribution of the commit checked out, into OUTDIR. It is built
# from `git archive HEAD`, so it holds the committed files and nothing else of
# the work tree (no untracked notes or secrets, no uncommitted edits), and two
# work trees of one commit give the same sdist. Changes left out are listed.
#
#   scripts/sdist.sh PYTHON OUTDIR   PYTHON: an interpreter with the pinned
#                                    scikit-build-core (requirements-dev.txt)
#
# SOURCE_DATE_EPOCH (default: the commit's time) fixes every timestamp in it.
set -euo pipefail
python="$(realpath -s "$(command -v "$1")")"  # symlinks kept: a venv's python is one
outdir="$(realpath -m "$2")"
cd "$(dirname "$0")/.."

if [ -n "$(git status --porcelain)" ]; then
  echo "warning: the sdist holds commit $(git rev-parse --short HEAD) only; left out:" >&2
  git status --short >&2
fi
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
git archive HEAD | tar -x -C "$tree"
mkdir -p "$outdir"
# The build backend itself, as `python -m build --sdist --no-isolation` calls it.
(cd "$tree" && "$python" -c 'import sys; from scikit_build_core.build import build_sdist; build_sdist(sys.argv[1])' \
  "$outdir" >/dev/null)
