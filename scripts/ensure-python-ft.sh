#!/usr/bin/env bash
# Prints the path of a free-threaded CPython 3.13 ("3.13t"), building it once
# from Debian's python3.13 source package into a cache outside the clone.
# Later runs (and other clones on the same machine) reuse the cached build.
#
#   TAVREL_CACHE  cache folder (default ~/.cache/tavrel)
#
# The machine's apt sources stay untouched: a private apt configuration with a
# deb-src entry for trixie (on the machine's own Debian mirror) fetches the
# source. The build is plain and fast: no PGO/LTO, no test suite, two jobs.
set -euo pipefail

cache="${TAVREL_CACHE:-$HOME/.cache/tavrel}"
prefix="$cache/python3.13t"
python="$prefix/bin/python3.13t"
stamp="$prefix/.complete"

is_ready() {
  [ -f "$stamp" ] && "$python" -c \
    'import sys, sysconfig; sys.exit(sys.version_info[:2] != (3, 13) or not sysconfig.get_config_var("Py_GIL_DISABLED"))' \
    >/dev/null 2>&1
}

if is_ready; then echo "$python"; exit 0; fi

mkdir -p "$cache"
exec 9>"$cache/python3.13t.lock"
flock 9  # one build at a time; a waiting run then finds it done
if is_ready; then echo "$python"; exit 0; fi

log() { echo "$*" >&2; }

# Build dependencies: a compiler, and the libraries behind ssl (pip), zlib,
# ctypes (the tests use it), bz2 and lzma.
needed=(gcc make xz-utils libssl-dev zlib1g-dev libffi-dev libbz2-dev liblzma-dev)
missing=()
for pkg in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { log "error: missing packages: ${missing[*]} (install them as root)"; exit 1; }
  log "Installing ${missing[*]} ..."
  apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

# The Debian mirror the machine already uses, from its deb822 or one-line sources.
mirror="$(
  { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | sed 's/\[[^]]*\]//' | awk '{print $2}'
  } | grep '/debian/\?$' | head -n1 || true
)"
[ -n "$mirror" ] || { log "error: no Debian mirror found in the apt sources"; exit 1; }

work="$(mktemp -d "$cache/build.XXXXXX")"
chmod 755 "$work"  # apt fetches as its own unprivileged user
trap 'rm -rf "$work"' EXIT

apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" \
  >"$apt_dir/sources.list"
apt_private=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
)
log "Fetching Debian's python3.13 source package ..."
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work" && apt-get -qq "${apt_private[@]}" source --download-only python3.13 >&2)

# The upstream tarball inside the source package; Debian's packaging patches
# are for its own layout and are not needed for a private prefix.
orig="$(ls "$work"/python3.13_*.orig.tar.* | grep -v '\.asc$' | head -n1)"
mkdir "$work/src"
tar -xf "$orig" -C "$work/src" --strip-components=1

log "Building free-threaded CPython from $(basename "$orig") (a few minutes) ..."
rm -rf "$prefix"
(
  cd "$work/src"
  ./configure --disable-gil --prefix="$prefix" --disable-test-modules --with-ensurepip=install >"$work/configure.log" 2>&1 \
    || { tail -n 30 "$work/configure.log" >&2; exit 1; }
  make -j2 >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log" >&2; exit 1; }
  make install >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }
)
touch "$stamp"
is_ready || { log "error: the built interpreter at $python does not run"; exit 1; }
log "Built $("$python" -VV)"
echo "$python"
