#!/usr/bin/env bash
# A program that ran is started once and its exit code passed on, whether it
# printed or not; a program that Wine could not launch is started three
# times in all, with a note on stderr for each start again, and fails with
# the loader's code.
#   wine_run_test.sh WINE_RUN EXIT_CODE_EXE NEEDS_ABSENT_IMPORT_EXE
set -euo pipefail
wine_run=$1 exit_code=$2 needs_absent=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
starts_file=$work/starts
starts_file_wine="Z:${starts_file//\//\\}"

# CODE LINE: what the program exits with and prints ("" for nothing); 53 is
# also the low byte of the loader's c0000135.
while read -r code line; do
  : >"$starts_file"
  status=0
  "$wine_run" "$exit_code" "$starts_file_wine" "$code" ${line:+"$line"} \
    </dev/null >"$work/out" 2>"$work/err" || status=$?
  what="exit_code $code${line:+ printing '$line'}"
  [ "$status" -eq "$code" ] || fail "$what exited with $status"
  starts=$(wc -l <"$starts_file")
  [ "$starts" -eq 1 ] || fail "$what was started $starts times"
  ! grep -q 'wine-run.sh:' "$work/err" ||
    fail "$what was taken for a launch failure: $(cat "$work/err")"
  [ "$(tr -d '\r' <"$work/out")" = "$line" ] ||
    fail "$what printed '$(cat "$work/out")'"
done <<'CASES'
0
0 passed
1 failed
3
53 ran
CASES

[ ! -e "$(dirname "$needs_absent")/absent_import.dll" ] ||
  fail "absent_import.dll lies beside $(basename "$needs_absent")"
status=0
"$wine_run" "$needs_absent" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 53 ] || fail "needs_absent_import exited with $status, not 53"
[ "$(grep -c 'wine-run.sh: Wine did not start .*starting it again' "$work/err")" -eq 2 ] ||
  fail "needs_absent_import was not started again twice: $(cat "$work/err")"
grep -q 'wine-run.sh: Wine could not start .* in 3 attempts' "$work/err" ||
  fail "no note that needs_absent_import could not be started: $(cat "$work/err")"
grep -q 'absent_import.dll' "$work/err" ||
  fail "the loader's message does not name absent_import.dll: $(cat "$work/err")"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "programs that ran are started once; a launch that failed is tried three times"
