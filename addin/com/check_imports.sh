#!/usr/bin/env bash
# Fails when the module imports a DLL outside the Windows system DLLs it may
# use, such as a mingw runtime DLL.
set -euo pipefail
dll=$1
allowed='^(kernel32|user32|gdi32|advapi32|ole32|oleaut32|comctl32|comdlg32|shell32|shlwapi|version|msvcrt|uxtheme|imm32|rpcrt4|ntdll)\.dll$'
status=0
imports=$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports found in $dll" >&2; exit 1; }
for name in $imports; do
  if ! echo "$name" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
    echo "$dll imports $name, which is not among the Windows system DLLs it may use" >&2
    status=1
  fi
done
exit $status
