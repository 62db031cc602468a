#!/usr/bin/env bash
# Installs, upgrades and uninstalls the setup program silently in a Wine
# prefix of its own and checks what each step leaves behind.
#   installer_test.sh SETUP.exe com_probe.exe {CLSID} VERSION
set -euo pipefail
setup=$1 probe=$2 clsid=$3 version=$4
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
export WINEPREFIX=${TARVENHOLM_WINEPREFIX:?TARVENHOLM_WINEPREFIX is not set}
export WINEDEBUG=-all
wine() { "$scripts/wine-run.sh" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$WINEPREFIX/drive_c/Program Files/Tarvenholm"
settings='HKCU\Software\VB and VBA Program Settings\Quorvel\Options'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The keys the setup program writes, exported as UTF-8 text with LF line
# ends (reg writes UTF-16); a key that does not exist exports as nothing.
keys=('HKLM\Software\Classes' 'HKLM\Software\SolidWorks'
      'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall')
export_keys() {
  local out=$1 i
  mkdir -p "$out"
  for i in "${!keys[@]}"; do
    # Wine's drive Z: is the root of the file system.
    if wine reg export "${keys[$i]}" "Z:${work//\//\\}\\export.reg" /y >/dev/null 2>&1; then
      iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' >"$out/$i.reg"
    else
      : >"$out/$i.reg"
    fi
  done
}
# Runs an installer or uninstaller and waits for every process it starts:
# the uninstaller runs from a copy of itself in the temporary folder.
run_silently() {
  wine "$@" /S || fail "$* /S exited with $?"
  wineserver -w
}
has() {  # has FILE TEXT...: the export holds each line, ignoring case
  local file=$1 text
  shift
  for text in "$@"; do
    grep -qiF -- "$text" "$file" || fail "$(basename "$file") lacks $text"
  done
}
check_installed() {
  local out=$1
  [ -f "$folder/Tarvenholm.dll" ] || fail "no Tarvenholm.dll in $folder"
  [ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in $folder"
  export_keys "$out"
  # Wine writes backslashes in values doubled.
  has "$out/0.reg" "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid\\InprocServer32]" \
      '@="C:\\Program Files\\Tarvenholm\\Tarvenholm.dll"'
  has "$out/1.reg" "[HKEY_LOCAL_MACHINE\\Software\\SolidWorks\\AddIns\\$clsid]" \
      '@=dword:00000001' '"Title"="Tarvenholm"' '"Description"="Mass props with center of volume."'
  has "$out/2.reg" '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvenholm]' \
      '"DisplayName"="Tarvenholm"' "\"DisplayVersion\"=\"$version\"" '"Publisher"="Quorvel"' \
      '"InstallLocation"="C:\\Program Files\\Tarvenholm"' \
      '"UninstallString"="\"C:\\Program Files\\Tarvenholm\\uninstall.exe\""' \
      '"QuietUninstallString"="\"C:\\Program Files\\Tarvenholm\\uninstall.exe\" /S"' \
      '"NoModify"=dword:00000001' '"NoRepair"=dword:00000001'
  # COM finds and loads the installed module by its class identifier.
  local loaded
  loaded=$(wine "$probe" "$clsid" | tr -d '\r') || fail "com_probe could not create $clsid"
  [ "${loaded,,}" = 'c:\program files\tarvenholm\tarvenholm.dll' ] ||
    fail "COM loaded '$loaded', not the installed module"
}

export_keys "$work/before"
[ ! -e "$folder" ] || fail "$folder exists before installing"
wine reg add "$settings" /v Units /d 1 /f >/dev/null

run_silently "$setup"
check_installed "$work/installed"

# Installing again upgrades in place and leaves the same state.
run_silently "$setup"
check_installed "$work/upgraded"
for i in "${!keys[@]}"; do
  diff -u "$work/installed/$i.reg" "$work/upgraded/$i.reg" >/dev/null ||
    fail "installing twice left ${keys[$i]} other than installing once:
$(diff -u "$work/installed/$i.reg" "$work/upgraded/$i.reg" | head -40)"
done

run_silently "$folder/uninstall.exe"
export_keys "$work/after"
for i in "${!keys[@]}"; do
  diff -u "$work/before/$i.reg" "$work/after/$i.reg" >/dev/null ||
    fail "uninstalling left ${keys[$i]} other than before installing:
$(diff -u "$work/before/$i.reg" "$work/after/$i.reg" | head -40)"
done
[ ! -e "$folder" ] || fail "$folder is still there: $(ls -A "$folder")"
wine reg query "$settings" /v Units >/dev/null 2>&1 || fail "uninstalling removed the user's settings"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "installed, upgraded and uninstalled cleanly"
