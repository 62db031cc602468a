#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tarvenholm need,
# by group, so that each command downloads only what it uses:
#   scripts/setup.sh run     the console host (make run)
#   scripts/setup.sh python  the console host and the Python module with its
#                            tests
#   scripts/setup.sh test    everything make test builds and runs (the default)
#   scripts/setup.sh bench   the test group and the benchmarks' peers
#   scripts/setup.sh package the test group (the installer and the .deb)
# Installs nothing when every package is already present; uses sudo when not
# run as root.
set -euo pipefail

group=${1:-test}

# The native build: the console host with its STEP module, three.js for
# the HTML report it carries inline, and the test framework its
# configuration needs. OpenCASCADE's visualisation libraries
# bring FreeImage, FreeType, OpenGL, X11 and fontconfig onto every link line
# that names them, so each of their development packages is listed.
run_packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev
  nlohmann-json3-dev libcli11-dev
  libocct-data-exchange-dev libocct-foundation-dev libocct-modeling-data-dev
  libocct-modeling-algorithms-dev libocct-ocaf-dev libocct-visualization-dev
  libtbb-dev libfontconfig-dev libfreetype-dev libfreeimage-dev libgl-dev
  libx11-dev libjs-three
)
# The Python module: pybind11 to build it, Debian's Python 3 with numpy to
# run it, pytest for its tests.
python_packages=(pybind11-dev python3-dev python3-numpy python3-pytest)
# The Windows build and its tests under Wine, the sanitizers and fuzzers,
# the format check (clang-format-14 exactly: each version formats a little
# differently), the checks of drawings, the packages (signing them, and
# reading the module's debug information beside it) and the benchmarks' own
# programs.
# fonts-wine gives Wine the Marlett font of the caption buttons, which the
# screenshots show; chromium loads the HTML reports in the browser test.
test_packages=(
  libbenchmark-dev
  mingw-w64 mingw-w64-tools libwine-dev wine wine64 fonts-wine xvfb xauth
  clang libclang-rt-14-dev clang-format-14
  librsvg2-bin libxml2-utils imagemagick locales
  nsis lintian dpkg-dev python3 python3-jsonschema
  osslsigncode openssl gdb
  admesh time chromium
)

packages=("${run_packages[@]}")
case "$group" in
  run) ;;
  python) packages+=("${python_packages[@]}") ;;
  test | package) packages+=("${python_packages[@]}" "${test_packages[@]}") ;;
  # FreeCAD is the benchmarks' peer, which nothing else needs and which is
  # large; strace counts the reads of each file the bench measures.
  bench) packages+=("${python_packages[@]}" "${test_packages[@]}" freecad strace) ;;
  *)
    echo "setup: unknown group '$group' (run, python, test, package or bench)" >&2
    exit 2
    ;;
esac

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
if [ "$group" != run ] && [ "$group" != python ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
