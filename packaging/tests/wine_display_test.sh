#!/usr/bin/env bash
# Wine programs of two prefixes share one clipboard on one X display and not
# across two; so every test of the run that starts Wine in a prefix other
# than the shared one, where the clipboard tests run, is on a display of its
# own (scripts/own-display.sh). Run itself on a display of its own.
#   wine_display_test.sh BUILD_DIR CLIPBOARD_TEXT_EXE SHARED_PREFIX
set -euo pipefail
build=$1 clipboard=$2 shared=$3
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every such test runs through own-display.sh.
ctest --test-dir "$build" --show-only=json-v1 >"$build/wine-display-tests.json"
python3 - "$build/wine-display-tests.json" "$shared" "$scripts/own-display.sh" <<'PY' ||
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
shared, own_display = sys.argv[2], sys.argv[3]
bad = []
for test in tests:
    env = {}
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env.update(item.split("=", 1) for item in prop["value"])
    prefix = env.get("TARVENHOLM_WINEPREFIX")
    starts_prefix = "wine-prefix.sh" in " ".join(test.get("command", []))
    if (prefix and prefix != shared) or (starts_prefix and shared not in test["command"]):
        if test["command"][0] != own_display:
            bad.append(test["name"])
if bad:
    print("not on a display of their own: " + ", ".join(bad))
    sys.exit(1)
PY
  fail "tests with a Wine prefix of their own share the run's display"

# The clipboard of two prefixes, on one display and on two.
a=$build/wineprefix-display-a b=$build/wineprefix-display-b
"$scripts/wine-prefix.sh" "$a"
"$scripts/wine-prefix.sh" "$b"
get() { WINEPREFIX=$b "$scripts/wine-run.sh" "$clipboard" get | tr -d '\r'; }
WINEPREFIX=$a "$scripts/wine-run.sh" "$clipboard" put "copied in a" 8000 &
putter=$!
sleep 3
seen=$(get)
[ "$seen" = "copied in a" ] ||
  fail "on one display, prefix b saw '$seen', not the text copied in prefix a"
# b's programs so far ran on this display; its next ones start afresh.
WINEPREFIX=$b wineserver -k >/dev/null 2>&1 || true
seen=$(TARVENHOLM_WINEPREFIX=$b WINEPREFIX=$b "$scripts/own-display.sh" \
  "$scripts/wine-run.sh" "$clipboard" get | tr -d '\r')
[ -z "$seen" ] || fail "on a display of its own, prefix b saw '$seen'"
wait "$putter" || fail "clipboard_text put failed"
WINEPREFIX=$a wineserver -w
rm -rf "$a" "$b"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "each prefix with a display of its own keeps its clipboard apart"
