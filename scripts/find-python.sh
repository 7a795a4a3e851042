#!/usr/bin/env bash
# Prints the path of a working Python 3.13: $PYTHON if set, else python3.13 on
# the PATH, else the newest pyenv install of 3.13.
set -u

works() { "$1" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 13))' >/dev/null 2>&1; }

if [ -n "${PYTHON:-}" ]; then
  works "$PYTHON" && { echo "$PYTHON"; exit 0; }
  echo "error: \$PYTHON=$PYTHON is not a working Python 3.13" >&2
  exit 1
fi
if works python3.13; then
  command -v python3.13
  exit 0
fi
if command -v pyenv >/dev/null 2>&1; then
  for dir in $(ls -d "$(pyenv root)"/versions/3.13* 2>/dev/null | sort -rV); do
    case "$dir" in *t) continue ;; esac  # free-threaded builds are not the default
    works "$dir/bin/python3.13" && { echo "$dir/bin/python3.13"; exit 0; }
  done
fi
echo "error: Python 3.13 not found; install it or set PYTHON=/path/to/python3.13" >&2
exit 1
