#!/usr/bin/env bash
# The module the setup ships has no debug information or symbol table; they
# are in Tarvenholm.dll.debug beside it, which its .gnu_debuglink section
# names with the file's CRC-32, and which gdb finds there.
#   stripped_test.sh BUILT_DLL STAGE
set -euo pipefail
built=$1 stage=$2
shipped=$stage/Tarvenholm.dll debug=$stage/Tarvenholm.dll.debug
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sections() { x86_64-w64-mingw32-objdump -h "$1" | awk '$1 ~ /^[0-9]+$/ {print $2}'; }

[ -f "$debug" ] || fail "no $debug"
! sections "$shipped" | grep -q '^\.debug' || fail "$shipped has debug sections"
[ -z "$(x86_64-w64-mingw32-nm "$shipped" 2>/dev/null)" ] || fail "$shipped has a symbol table"
sections "$debug" | grep -qx '\.debug_info' || fail "$debug has no .debug_info"
# The code is the built module's.
text() { x86_64-w64-mingw32-objcopy -O binary --only-section=.text "$1" /dev/stdout; }
cmp -s <(text "$built") <(text "$shipped") || fail "$shipped has other code than $built"

# .gnu_debuglink: the file name, NUL-padded to 4 bytes, then its CRC-32.
python3 - "$shipped" "$debug" <<'PY' || fail "the debug link does not match $debug"
import subprocess, sys, zlib
shipped, debug = sys.argv[1:]
listing = subprocess.run(["x86_64-w64-mingw32-objdump", "-s", "-j", ".gnu_debuglink",
                          shipped], check=True, capture_output=True, text=True).stdout
# Lines " ADDRESS WORD WORD WORD WORD  TEXT" after "Contents of section".
lines = listing.split("Contents of section .gnu_debuglink:")[1].strip().splitlines()
dump = bytes.fromhex("".join("".join(line.strip().split("  ")[0].split()[1:])
                             for line in lines))
name = dump[:dump.index(b"\0")]
crc = int.from_bytes(dump[-4:], "little")
with open(debug, "rb") as f:
    actual = zlib.crc32(f.read())
print(f"debug link: {name.decode()} crc {crc:08x}, file crc {actual:08x}")
sys.exit(0 if name == b"Tarvenholm.dll.debug" and crc == actual else 1)
PY

# gdb names the module's internal functions only with the debug file beside.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$shipped" "$work/Tarvenholm.dll"
functions() { gdb -nx -batch -ex 'info functions UnregisterServer' "$1" 2>/dev/null; }
functions "$work/Tarvenholm.dll" | grep -q 'tarvenholm::UnregisterServer' &&
  fail "gdb finds the internal functions without the debug file"
cp "$debug" "$work/"
functions "$work/Tarvenholm.dll" | grep -q 'tarvenholm::UnregisterServer' ||
  fail "gdb does not find the internal functions with the debug file beside the module"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the shipped module is stripped; its debug information is in $debug"
