#!/bin/sh
# Runs every fuzz target for a bounded time over its committed seed corpus.
#   fuzz/run.sh [BUILD_DIR] [SECONDS_EACH]
# BUILD_DIR holds the programs of the "fuzz" preset (default build/fuzz);
# each target runs SECONDS_EACH seconds (default 15). New inputs go to a
# scratch corpus, never into the repository. A finding stops the run with a
# non-zero status; its input is kept in BUILD_DIR/findings/<target>/. Commit
# that input as fuzz/corpus/<target>/crash-<what> so the corpus test keeps
# replaying it, and fix the fault. A target with a dictionary of its format's
# words (fuzz/<target>.dict) runs with it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/fuzz}
seconds=${2:-15}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvenholm-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

status=0
for target in assembly_file stl_reader setting_text number_format floating; do
  program=$build/bin/fuzz_$target
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing; build the fuzz preset first" >&2
    exit 2
  fi
  findings=$build/findings/$target
  mkdir -p "$scratch/$target" "$findings"
  dict=
  if [ -f "$here/$target.dict" ]; then dict=$here/$target.dict; fi
  echo "fuzz: $target for ${seconds}s"
  if ! ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
       UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
         -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
         -artifact_prefix="$findings/" ${dict:+"-dict=$dict"} \
         "$scratch/$target" "$here/corpus/$target" \
         >"$scratch/$target.log" 2>&1; then
    tail -n 60 "$scratch/$target.log" >&2
    echo "fuzz: $target found a fault; its input is in $findings/" >&2
    status=1
  else
    grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "$scratch/$target.log" || true
  fi
done
exit $status
