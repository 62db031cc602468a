#!/usr/bin/env bash
# make bench: builds the release configuration with the benchmarks, makes the
# inputs (nothing large is kept in the repository), runs the in-process
# benchmarks and the whole-process comparisons, and writes
# docs/performance.md. Needs the packages of scripts/setup.sh (Google
# Benchmark, admesh, time, OpenCASCADE); FreeCAD is used when installed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARVENHOLM_BENCH_BUILD:-$root/build/bench}"
data="$build/bench-data"
rounds="${TARVENHOLM_BENCH_ROUNDS:-5}"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVENHOLM_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" \
  --target tarvenholm activation_bench make_torus make_step_assembly
bin="$build/bin"

mkdir -p "$data"
: > "$data/notes.txt"
make_mesh() {  # name triangles format
  if [[ ! -s "$data/$1" ]]; then
    echo "making $1"
    "$bin/make_torus" "$data/$1.tmp" "$2" "$3" >/dev/null
    mv "$data/$1.tmp" "$data/$1"
  fi
}
make_mesh torus-1e5.stl 100000 binary
make_mesh torus-1e6.stl 1000000 binary
make_mesh torus-1e6-ascii.stl 1000000 ascii
# The 10^7 file takes 500 MB; keep 1 GB spare beside it.
free_kb="$(df -Pk "$data" | awk 'NR == 2 { print $4 }')"
if [[ -s "$data/torus-1e7.stl" ]] || (( free_kb > 1500000 )); then
  make_mesh torus-1e7.stl 10000000 binary
else
  echo "The 10^7-triangle file was not made: only $((free_kb / 1024)) MiB free." \
    >> "$data/notes.txt"
fi
for mesh in torus-1e5.stl torus-1e6.stl torus-1e7.stl; do
  if [[ -s "$data/$mesh" && ! -s "$data/$mesh.exact.json" ]]; then
    echo "exact sums of $mesh"
    python3 "$root/bench/exact_mesh.py" "$data/$mesh" > "$data/$mesh.exact.json"
  fi
done
step_volume="$("$bin/make_step_assembly" "$data/fleet.step" 1000 | tail -n 1 | awk '{ print $4 }')"

echo "in-process benchmarks"
"$bin/activation_bench" --benchmark_repetitions="$rounds" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$data/activation.json" --benchmark_out_format=json \
  >/dev/null

echo "whole-process comparisons"
python3 "$root/bench/compare.py" --bin "$bin" --data "$data" \
  --activation "$data/activation.json" --rounds "$rounds" \
  --step-volume "$step_volume" --out "$root/docs/performance.md"
echo "wrote docs/performance.md"
