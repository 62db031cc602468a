#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix, quietly.
# ctest uses this as the emulator of the Windows build; the prefix is made
# once per test run by the wine_prefix fixture (scripts/wine-prefix.sh).
#
# Now and then Wine fails to start a program at all: the program prints
# nothing and wine exits with the loader's status (c0000135 and the like,
# of which the exit code keeps the low byte) or after a message of its own.
# Such a launch failure is tried again, up to three starts in all, and said
# on stderr; the later starts show the loader's errors. A program that ran,
# that printed anything or exited with a code of its own, is never started
# twice: its exit code is passed on at once.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TARVENHOLM_WINEPREFIX:?TARVENHOLM_WINEPREFIX is not set}}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
starts=3

# What Wine itself writes on stderr: its loader's and server's messages,
# its debug channels, and Debian's note about the missing 32-bit Wine.
wine_lines='^(wine: |wine client error|wineserver: |[0-9a-f]{4}:(err|fixme|warn|trace):|it looks like wine32 is missing|multiarch needs to be enabled|execute "dpkg --add-architecture|apt-get install wine32)'
# The low bytes of the statuses the loader ends a process with when its
# executable or a DLL it imports cannot be found, mapped or initialized:
# c0000135, c0000139, c0000142 and c000007b.
loader_codes=' 53 57 66 123 '

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec 3<&0
wine_pid=
trap '[ -z "$wine_pid" ] || kill -TERM "$wine_pid" 2>/dev/null || true' TERM INT HUP

# start PROGRAM ARGS...: runs the program once, passing on its output as it
# comes and keeping a copy; sets status, and out_tee and err_tee, the copiers.
start() {
  rm -f "$work"/out* "$work"/err*
  mkfifo "$work/out" "$work/err"
  tee "$work/out.txt" <"$work/out" &
  out_tee=$!
  tee "$work/err.txt" <"$work/err" >&2 &
  err_tee=$!
  wine "$@" <&3 >"$work/out" 2>"$work/err" 3<&- &
  wine_pid=$!
  status=0
  wait "$wine_pid" || status=$?
  # A signal interrupts the wait, not the program: wait for it to end.
  while kill -0 "$wine_pid" 2>/dev/null; do
    status=0
    wait "$wine_pid" || status=$?
  done
  wine_pid=
}

# launch_failed: the last start ended with no output from the program and a
# status or message of Wine's loader.
launch_failed() {
  [ "$status" -ne 0 ] && [ "$status" -lt 128 ] || return 1
  # Its output is all copied once its stdout closes; something of this run
  # that still holds it (a window the program opened, say) shows that it
  # ran. Wine's server may keep stderr open as long as it runs, so what
  # reached stderr gets a moment to be copied, no more.
  local _
  for _ in $(seq 40); do
    kill -0 "$out_tee" 2>/dev/null || break
    sleep 0.05
  done
  ! kill -0 "$out_tee" 2>/dev/null || return 1
  for _ in $(seq 10); do
    kill -0 "$err_tee" 2>/dev/null || break
    sleep 0.05
  done
  [ ! -s "$work/out.txt" ] || return 1
  ! grep -Evq "$wine_lines" "$work/err.txt" || return 1
  [[ $loader_codes == *" $status "* ]] || grep -Eq '^(wine: |wine client error)' "$work/err.txt"
}

for attempt in $(seq "$starts"); do
  start "$@"
  launch_failed || exit "$status"
  if [ "$attempt" -lt "$starts" ]; then
    echo "wine-run.sh: Wine did not start $1 (exit $status, no output);" \
      "starting it again ($((attempt + 1)) of $starts)" >&2
    sleep 1
    # The loader says which file it could not load on this channel.
    export WINEDEBUG=$WINEDEBUG,err+module
  fi
done
echo "wine-run.sh: Wine could not start $1 in $starts attempts (exit $status)" >&2
exit "$status"
