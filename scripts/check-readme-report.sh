#!/usr/bin/env bash
# Fails when the sample report shown in README.md differs, byte for byte,
# from what `tarvenholm measure` prints for the built-in sample.
# Usage: check-readme-report.sh TARVENHOLM README.md
set -euo pipefail
program=$1
readme=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The fenced block between the sample-report markers, without the fences.
awk '/<!-- sample-report:begin -->/ {inside = 1; next}
     /<!-- sample-report:end -->/ {inside = 0}
     inside && !/^```/ {print}' "$readme" > "$scratch/expected"
[ -s "$scratch/expected" ] || { echo "no sample report between the markers in $readme" >&2; exit 1; }

# A settings folder of its own, so stored defaults cannot change the report.
XDG_CONFIG_HOME=$scratch/config HOME=$scratch LC_ALL=C "$program" measure > "$scratch/actual"
if ! cmp -s "$scratch/expected" "$scratch/actual"; then
  echo "README.md's sample report differs from the program's output:" >&2
  diff -u "$scratch/expected" "$scratch/actual" >&2 || true
  exit 1
fi
