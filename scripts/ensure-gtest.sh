#!/usr/bin/env bash
# Installs GoogleTest from Debian's libgtest-dev when it is missing.
set -eu
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "error: GoogleTest is missing; run: sudo apt-get install libgtest-dev" >&2
  exit 1
fi
echo "Installing libgtest-dev ..."
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libgtest-dev >/dev/null
