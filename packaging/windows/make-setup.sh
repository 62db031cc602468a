#!/usr/bin/env bash
# Makes the setup program from a built Tarvenholm.dll:
#   make-setup.sh DLL VERSION {CLSID} OUTFILE STAGE
# STAGE receives the module as shipped, stripped of its debug information
# and symbol table, and both of those as Tarvenholm.dll.debug, which the
# shipped module names (with its checksum) in its .gnu_debuglink section:
# gdb reads it for crash reports when it lies beside the module. Stripping
# comes first, since it would break a signature; then the module, the
# uninstaller and the setup program are signed, in that order (sign.sh;
# unsigned without a certificate in the environment).
set -euo pipefail
dll=$(realpath "$1") version=$2 clsid=$3
outfile=$(realpath -m "$4") stage=$(realpath -m "$5")
here=$(cd "$(dirname "$0")" && pwd)
# The type library's and the default interface's identifiers, from the
# module's IDL: the uninstaller deletes their keys by name when the module
# cannot be loaded to unregister itself.
idl=$here/../../addin/com/tarvenholm.idl
uuid_of() {  # uuid_of KEYWORD: the uuid in the attributes before KEYWORD
  perl -0ne "print uc(\$1) if /uuid\(([0-9A-Fa-f-]+)\)[^\]]*\]\s*$1\b/" "$idl"
}
libid=$(uuid_of library) app_iid=$(uuid_of 'interface\s+_Application')
[ -n "$libid" ] && [ -n "$app_iid" ] || {
  echo "make-setup.sh: no library or _Application uuid in $idl" >&2
  exit 1
}

mkdir -p "$stage"
rm -f "$stage/Tarvenholm.dll" "$stage/Tarvenholm.dll.debug" "$outfile"
x86_64-w64-mingw32-objcopy --only-keep-debug "$dll" "$stage/Tarvenholm.dll.debug"
# The link is made from inside STAGE so it names the file, not a path.
(cd "$stage" && x86_64-w64-mingw32-objcopy --strip-all \
  --add-gnu-debuglink=Tarvenholm.dll.debug "$dll" Tarvenholm.dll)
"$here/sign.sh" "$stage/Tarvenholm.dll"
makensis -V2 -DVERSION="$version" -DDLL="$stage/Tarvenholm.dll" -DCLSID="$clsid" \
  -DLIBID="{$libid}" -DAPP_IID="{$app_iid}" \
  -DOUTFILE="$outfile" -DSIGN="$here/sign.sh" "$here/tarvenholm.nsi"
"$here/sign.sh" "$outfile"
