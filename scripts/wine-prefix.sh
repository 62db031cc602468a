#!/usr/bin/env bash
# Creates a fresh Wine prefix at $1 for one test run.
set -euo pipefail
prefix=$1
# A run just before this one may have left its wine server alive for a few
# seconds; it would keep files open here, and write its registry over the new
# prefix when it exits. Stop it first.
if [ -d "$prefix" ]; then
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
fi
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# wineboot, like any Wine program, now and then fails to start at all; the
# prefix then has no registry yet, and is booted again.
for attempt in 1 2 3; do
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  [ ! -f "$prefix/system.reg" ] || exit 0
  echo "wine-prefix.sh: wineboot left no registry in $prefix ($attempt of 3)" >&2
done
exit 1
