#!/usr/bin/env bash
# Screenshots of the two dialogs as Wine draws them under Xvfb:
# docs/images/properties-dialog.png and docs/images/options-dialog.png at
# 96 DPI, and properties-dialog-144dpi.png and options-dialog-144dpi.png with
# the screen at 144 DPI (150 %).
#
#   scripts/screenshots.sh [build-dir]    (default: build/windows)
#
# Builds Tarvenholm.dll and the screenshot program in the Windows build,
# opens each dialog on a sample boat in a fresh Wine prefix, and crops a
# shot of the whole screen to the window's rectangle once the report is
# drawn. Needs wine, xvfb, xauth and imagemagick (scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
inside_display=0
if [[ ${1:-} == --inside-display ]]; then
  # Run again by xvfb-run below, with root, build, out, work and prefix set.
  inside_display=1
  shift
fi
if ((inside_display == 0)); then
  build=${1:-$root/build/windows}
  out=$root/docs/images

  if [[ ! -f $build/build.ninja ]]; then
    cmake --preset windows -S "$root" -B "$build"
  fi
  cmake --build "$build" --target tarvenholm_dll tarvenholm_screenshots

  work=$(mktemp -d)
  # The prefix's wineserver may still be writing the registry when the
  # program ends.
  trap 'WINEPREFIX=$work/prefix wineserver -w 2>/dev/null; rm -rf "$work"' EXIT
  prefix=$work/prefix
  "$root/scripts/wine-prefix.sh" "$prefix"
  # Wine draws the caption's close button with Marlett, and the dialogs ask
  # for Tahoma. Debian's fonts-wine has both, but this Wine does not look in
  # its folder, so they are put into the prefix's Fonts folder, which it
  # does read.
  wine_fonts=/usr/share/wine/fonts
  for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
    if [[ ! -f $wine_fonts/$font ]]; then
      echo "screenshots: no $wine_fonts/$font (Debian package fonts-wine; scripts/setup.sh)" >&2
      exit 1
    fi
    cp "$wine_fonts/$font" "$prefix/drive_c/windows/Fonts/"
  done
  # Xvfb runs no window manager, so Wine draws the windows' frames and
  # captions itself, as Windows does.
  WINEPREFIX=$prefix WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /t REG_SZ /d N /f >/dev/null
  WINEPREFIX=$prefix wineserver -w
  mkdir -p "$out"
fi

# shoot <dpi> <file-name suffix>: sets the prefix's screen DPI, runs the
# program and crops each dialog.
shoot() {
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  local dpi=$1 suffix=$2
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  wineserver -w
  local shots=$work/shots-$dpi
  mkdir -p "$shots"
  wine "$build/bin/tarvenholm_screenshots.exe" "$(winepath -w "$shots")" &
  local program=$!
  for name in properties options; do
    local waited=0
    until [[ -f $shots/$name.rect ]]; do
      sleep 0.2
      waited=$((waited + 1))
      if ((waited > 300)) || ! kill -0 "$program" 2>/dev/null; then
        echo "screenshots: the $name dialog did not appear" >&2
        return 1
      fi
    done
    read -r left top width height < "$shots/$name.rect"
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage \
      "$out/$name-dialog$suffix.png"
    touch "$shots/$name.done"
    echo "wrote $out/$name-dialog$suffix.png (${width}x${height})"
  done
  wait "$program"
}
if ((inside_display)); then
  shoot 96 ""
  shoot 144 -144dpi
else
  export root build out work prefix
  xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-display
fi
