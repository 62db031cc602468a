#!/usr/bin/env bash
# Creates a fresh Wine prefix at $1 for one test run.
set -euo pipefail
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineboot -i >/dev/null 2>&1 || true
wineserver -w
test -f "$prefix/system.reg"
