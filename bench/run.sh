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
jobs="${TARVENHOLM_BENCH_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVENHOLM_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" \
  --target tarvenholm activation_bench plane_bench make_torus make_step_assembly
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
make_mesh torus-1e4.stl 10000 binary
make_mesh torus-1e5.stl 100000 binary
make_mesh torus-2.5e5.stl 250000 binary
make_mesh torus-1e6.stl 1000000 binary
make_mesh torus-1e5-ascii.stl 100000 ascii
make_mesh torus-1e6-ascii.stl 1000000 ascii
# The 10^7 file takes 500 MB; keep 1 GB spare beside it.
free_kb="$(df -Pk "$data" | awk 'NR == 2 { print $4 }')"
if [[ -s "$data/torus-1e7.stl" ]] || (( free_kb > 1500000 )); then
  make_mesh torus-1e7.stl 10000000 binary
else
  echo "The 10^7-triangle file was not made: only $((free_kb / 1024)) MiB free." \
    >> "$data/notes.txt"
fi
for mesh in torus-1e4.stl torus-1e5.stl torus-2.5e5.stl torus-1e6.stl torus-1e7.stl; do
  if [[ -s "$data/$mesh" && ! -s "$data/$mesh.exact.json" ]]; then
    echo "exact sums of $mesh"
    python3 "$root/bench/exact_mesh.py" "$data/$mesh" > "$data/$mesh.exact.json"
  fi
done
# One mesh placed by 100 components, side by side along x.
python3 - "$data/shared-100.json" <<'PY'
import json, sys
components = [{"name": f"Torus-{i}",
               "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, 60.0 * i, 0, 0, 1],
               "body": {"mesh": "torus-1e5.stl"}} for i in range(100)]
json.dump({"title": "Shared", "density": 1000,
           "root": {"name": "Shared", "components": components}},
          open(sys.argv[1], "w"), indent=1)
PY
# A JSON assembly of 10^5 components, when the tree has its generator.
if [[ -f "$root/bench/make_big_assembly.py" && ! -s "$data/assembly-1e5.json" ]]; then
  python3 "$root/bench/make_big_assembly.py" "$data/assembly-1e5.json" 100000 >/dev/null ||
    { rm -f "$data/assembly-1e5.json";
      echo "bench/make_big_assembly.py failed; the 10^5-component row is skipped." >> "$data/notes.txt"; }
fi
step_volume="$("$bin/make_step_assembly" "$data/fleet.step" 1000 | tail -n 1 | awk '{ print $4 }')"

echo "in-process benchmarks"
"$bin/activation_bench" --benchmark_repetitions="$rounds" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$data/activation.json" --benchmark_out_format=json \
  >/dev/null

"$bin/plane_bench" --benchmark_repetitions="$rounds" \
  --benchmark_out="$data/planes.json" --benchmark_out_format=json >/dev/null

echo "whole-process comparisons"
python3 "$root/bench/compare.py" --bin "$bin" --data "$data" \
  --activation "$data/activation.json" --planes "$data/planes.json" \
  --rounds "$rounds" \
  --step-volume "$step_volume" --out "$root/docs/performance.md"
echo "wrote docs/performance.md"
