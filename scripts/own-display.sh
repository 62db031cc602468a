#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, and closes the display
# when the command ends. Every Wine program on one X display shares that
# display's clipboard, whatever its prefix: Wine brings the clipboard of each
# prefix in line with the display's, so one prefix starting or ending can
# empty or replace what a program of another prefix just copied. The tests
# that run Wine in a prefix of their own run here, so that on the display of
# the test run only the shared prefix's programs, the clipboard tests among
# them, use the clipboard.
#
# With TARVENHOLM_WINEPREFIX set, that prefix's Wine programs are stopped
# before the display closes.
set -euo pipefail
work=$(mktemp -d)
# Xvfb picks a free display number itself and writes it once it accepts
# connections, so runs started together never pick the same one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
close_display() {
  if [ -n "${TARVENHOLM_WINEPREFIX:-}" ]; then
    WINEPREFIX=$TARVENHOLM_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap close_display EXIT
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$work/display" ] || {
  echo "own-display.sh: Xvfb gave no display in 10 s" >&2
  exit 1
}
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
