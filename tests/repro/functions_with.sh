#!/usr/bin/env bash
# Lists the functions of an object or program that contain a given kind of
# instruction, one demangled name a line:
#
#   functions_with.sh fma OBJDUMP FILE     fused multiply-adds (x86, aarch64, armhf, ppc64le, s390x, riscv64)
#   functions_with.sh calls OBJDUMP FILE   the functions called from each (as "caller -> callee")
set -euo pipefail
kind="$1" objdump="$2" file="$3"
"$objdump" -d -r -C --no-show-raw-insn "$file" | awk -v kind="$kind" '
  /^[0-9a-f]+ <.*>:$/ { fn = substr($0, index($0, "<") + 1); sub(/>:$/, "", fn); next }
  kind == "fma" && /\t(v?fn?m(add|sub)[0-9a-z.]*|fml[as]|vfn?m[as]\.f64|x[sv]n?m(add|sub)[am]dp|[wv]?fn?m[as]db|m[as]dbr?)[ \t]/ {
    found[fn] = 1
  }
  kind == "calls" && /R_(X86_64_PLT32|AARCH64_CALL26)/ {
    callee = $0; sub(/.*R_[A-Z0-9_]+[ \t]+/, "", callee); sub(/(-0x4|\+0x[0-9a-f]+)$/, "", callee)
    found[fn " -> " callee] = 1
  }
  END { for (f in found) print f }' | sort
