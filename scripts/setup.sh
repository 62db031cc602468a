#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tarvenholm need.
# Installs nothing when every package is already present; uses sudo when not
# run as root. `scripts/setup.sh bench` also installs the benchmarks' peers.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  libocct-data-exchange-dev libocct-foundation-dev libocct-modeling-data-dev
  libocct-modeling-algorithms-dev libocct-ocaf-dev libocct-visualization-dev
  libtbb-dev
  mingw-w64 mingw-w64-tools libwine-dev wine wine64 xvfb xauth
  clang libclang-rt-14-dev
  librsvg2-bin libxml2-utils imagemagick locales
  nsis lintian dpkg-dev python3 python3-jsonschema
  admesh time
)
# `scripts/setup.sh bench` adds the benchmarks' peer FreeCAD, which nothing
# else needs and which is large.
if [ "${1:-}" = bench ]; then
  packages+=(freecad)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

# Tests of the decimal symbol need a locale whose separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
