#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix, quietly.
# ctest uses this as the emulator of the Windows build; the prefix is made
# once per test run by the wine_prefix fixture (scripts/wine-prefix.sh).
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TARVENHOLM_WINEPREFIX:?TARVENHOLM_WINEPREFIX is not set}}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
