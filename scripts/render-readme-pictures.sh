#!/usr/bin/env bash
# Renders the README's drawings of the built-in sample yacht:
# docs/images/sample-yacht.png (tarvenholm measure --svg),
# docs/images/sample-yacht-float.png (tarvenholm float --svg),
# docs/images/sample-yacht-curves.png (tarvenholm hydrostatics --svg) and
# docs/images/sample-yacht-stability.png (tarvenholm stability --svg), and
# the curves of the sample's loading conditions full load and arrival,
# docs/images/sample-yacht-full-load.png and sample-yacht-arrival.png.
#
#   scripts/render-readme-pictures.sh [build-dir]    (default: build/linux)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
out=$root/docs/images

if [[ ! -f $build/build.ninja ]]; then
  cmake --preset linux -S "$root" -B "$build"
fi
cmake --build "$build" --target tarvenholm

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# Settings of their own, so stored defaults cannot change the pictures.
export XDG_CONFIG_HOME=$work/config HOME=$work LC_ALL=C
"$build/bin/tarvenholm" measure --svg "$work/sample.svg" >/dev/null
"$build/bin/tarvenholm" float --svg "$work/float.svg" >/dev/null 2>&1
"$build/bin/tarvenholm" hydrostatics --drafts 1.4:2.2:0.05 \
  --svg "$work/curves.svg" >/dev/null 2>&1
"$build/bin/tarvenholm" stability --svg "$work/stability.svg" >/dev/null 2>&1
loading=$root/packaging/examples/sample-loading/loading.json
for condition in "Full load" Arrival; do
  name=$(echo "$condition" | tr 'A-Z ' 'a-z-')
  "$build/bin/tarvenholm" stability --loading "$loading" \
    --condition "$condition" --svg "$work/$name.svg" >/dev/null 2>&1
  rsvg-convert --width 1100 "$work/$name.svg" \
    -o "$out/sample-yacht-$name.png"
done
rsvg-convert --width 1100 "$work/sample.svg" -o "$out/sample-yacht.png"
rsvg-convert --width 1100 "$work/float.svg" -o "$out/sample-yacht-float.png"
rsvg-convert --width 1100 "$work/curves.svg" -o "$out/sample-yacht-curves.png"
rsvg-convert --width 1100 "$work/stability.svg" \
  -o "$out/sample-yacht-stability.png"
echo "wrote $out/sample-yacht.png, $out/sample-yacht-float.png," \
  "$out/sample-yacht-curves.png, $out/sample-yacht-stability.png and the" \
  "loading conditions' sample-yacht-full-load.png and sample-yacht-arrival.png"
