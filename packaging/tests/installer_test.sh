#!/usr/bin/env bash
# Installs, reinstalls and uninstalls the setup program silently in a Wine
# prefix of its own and checks what each step leaves behind; then two setups
# at once, and an uninstall after the module was deleted.
#   installer_test.sh SETUP.exe com_probe.exe {CLSID} VERSION MODULE
# MODULE is the Tarvenholm.dll the setup ships.
set -euo pipefail
setup=$1 probe=$2 clsid=$3 version=$4 module=$5
source "$(dirname "$0")/installer_lib.sh"
folder=$(unix_path "$default_folder")

# The setup program and the module name the publisher the uninstall entry
# names.
[ "$(version_string "$setup" CompanyName)" = Quorvel ] ||
  fail "the setup's CompanyName is '$(version_string "$setup" CompanyName)', not Quorvel"
[ "$(version_string "$module" CompanyName)" = Quorvel ] ||
  fail "the module's CompanyName is '$(version_string "$module" CompanyName)', not Quorvel"

# The setup declares itself DPI-aware, so Windows draws it at the screen's
# scale instead of stretching it, blurred, from 96 DPI.
grep -aq '<dpiAware[^>]*>true</dpiAware>' "$setup" ||
  fail "the setup's manifest does not declare it DPI-aware"

export_keys "$work/before"
[ ! -e "$folder" ] || fail "$folder exists before installing"
wine reg add "$settings" /v Units /d 1 /f >/dev/null

run_setup 0 "$setup" /S
check_installed "$work/installed" "$version" "$default_folder" "$module"

# Installing again upgrades in place and leaves the same state.
run_setup 0 "$setup" /S
check_installed "$work/upgraded" "$version" "$default_folder" "$module"
same_keys "$work/installed" "$work/upgraded" "installing twice"
[ "$(ls -A "$folder" | sort | tr '\n' ' ')" = 'Tarvenholm.dll uninstall.exe ' ] ||
  fail "installing twice left $(ls -A "$folder" | tr '\n' ' ')in $folder"

run_setup 0 "$folder/uninstall.exe" /S
export_keys "$work/after"
same_keys "$work/before" "$work/after" "uninstalling"
[ ! -e "$folder" ] || fail "$folder is still there: $(ls -A "$folder")"
wine reg query "$settings" /v Units >/dev/null 2>&1 || fail "uninstalling removed the user's settings"

# Two setups started together: the second waits for the first, then
# upgrades in place; both succeed.
for trial in 1 2 3; do
  codes=
  wine "$setup" /S & first=$!
  wine "$setup" /S & second=$!
  for pid in "$first" "$second"; do
    code=0
    wait "$pid" || code=$?
    codes="$codes $code"
  done
  wineserver -w
  [ "$codes" = ' 0 0' ] || fail "two setups at once (trial $trial) exited with$codes"
done
check_installed "$work/together" "$version" "$default_folder" "$module"
same_keys "$work/installed" "$work/together" "two setups at once"

# With the module gone, the uninstaller still removes its registration.
rm "$folder/Tarvenholm.dll"
run_setup 0 "$folder/uninstall.exe" /S
export_keys "$work/gone"
same_keys "$work/before" "$work/gone" "uninstalling without the module"
[ ! -e "$folder" ] || fail "$folder is still there: $(ls -A "$folder")"

finish "installed, reinstalled and uninstalled cleanly"
