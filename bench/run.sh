#!/usr/bin/env bash
# make bench: builds the release configuration with the benchmarks, makes the
# inputs (nothing large is kept in the repository), runs the in-process
# benchmarks and the whole-process comparisons, and writes
# docs/performance.md whole. Needs the packages of scripts/setup.sh (Google
# Benchmark, admesh, strace, gdb, OpenCASCADE); FreeCAD is used when
# installed. A row whose command fails stops the run with an error naming
# it, and the page is left as it was.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARVENHOLM_BENCH_BUILD:-$root/build/bench}"
data="$build/bench-data"
rounds="${TARVENHOLM_BENCH_ROUNDS:-5}"
jobs="${TARVENHOLM_BENCH_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVENHOLM_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" \
  --target tarvenholm tarvenholm_python activation_bench plane_bench make_torus \
  make_step_assembly stl_floor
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
make_mesh torus-5e5.stl 500000 binary
# Two tori of 5x10^5 triangles in one file, for --check-overlap: the second
# 10 m along x, crossing the first; or turned a quarter about x and 20 m
# along x, linked through the first without touching it.
make_two_tori() {  # name how
  if [[ ! -s "$data/$1" ]]; then
    echo "making $1"
    python3 - "$data/torus-5e5.stl" "$data/$1.tmp" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<I", data, 80)[0]
# The torus's centre (make_torus.cpp).
cx, cy, cz = 37.5, -12.25, 8.0
moved = bytearray(data[84:])
for i in range(count):
    for v in range(3):
        at = 50 * i + 12 + 12 * v
        x, y, z = struct.unpack_from("<fff", moved, at)
        if sys.argv[3] == "crossing":
            struct.pack_into("<fff", moved, at, x + 10.0, y, z)
        else:
            struct.pack_into("<fff", moved, at, x + 20.0, cy - (z - cz), cz + (y - cy))
with open(sys.argv[2], "wb") as out:
    out.write(data[:80] + struct.pack("<I", 2 * count) + data[84:] + bytes(moved))
PY
    mv "$data/$1.tmp" "$data/$1"
  fi
}
make_two_tori two-tori-1e6.stl crossing
make_two_tori linked-tori-1e6.stl linked
make_mesh torus-1e5-ascii.stl 100000 ascii
make_mesh torus-1e6-ascii.stl 1000000 ascii
# The 10^7 files take 500 MB (binary) and 2.1 GB (ASCII); keep 1 GB spare
# beside each.
make_big_mesh() {  # name triangles format megabytes
  local free_kb
  free_kb="$(df -Pk "$data" | awk 'NR == 2 { print $4 }')"
  if [[ -s "$data/$1" ]] || (( free_kb > ($4 + 1000) * 1024 )); then
    make_mesh "$1" "$2" "$3"
  else
    echo "$1 was not made: only $((free_kb / 1024)) MiB free." >> "$data/notes.txt"
  fi
}
make_big_mesh torus-1e7.stl 10000000 binary 500
make_big_mesh torus-1e7-ascii.stl 10000000 ascii 2100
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
# A JSON assembly of 10^5 components, 25,000 of them selected, ten to a
# sub-assembly so that no component has more children than a 16-bit count
# holds.
python3 "$root/bench/make_big_assembly.py" "$data/assembly-1e5.json" \
  --components 100000 --selected 25000 --depth nested
# The Wigley hull whose free float restarts (wigley-high.json) and its
# upright twin.
python3 "$root/bench/make_wigley.py" "$data"
step_volume="$("$bin/make_step_assembly" "$data/fleet.step" 1000 | tail -n 1 | awk '{ print $4 }')"

echo "in-process benchmarks"
cp /proc/loadavg "$data/activation.json.load"
"$bin/activation_bench" --benchmark_repetitions="$rounds" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$data/activation.json" --benchmark_out_format=json \
  >/dev/null

cp /proc/loadavg "$data/planes.json.load"
"$bin/plane_bench" --benchmark_repetitions="$rounds" \
  --benchmark_out="$data/planes.json" --benchmark_out_format=json >/dev/null

# The interpreter the Python module was built for.
python_bin="$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")"

echo "whole-process comparisons"
python3 "$root/bench/compare.py" --bin "$bin" --data "$data" \
  --activation "$data/activation.json" --planes "$data/planes.json" \
  --rounds "$rounds" \
  --step-volume "$step_volume" --python-module "$build/python" \
  --python "${python_bin:-python3}" \
  --out "$root/docs/performance.md"
echo "wrote docs/performance.md"
