# The helpers the installer tests share; sourced, with $probe (com_probe.exe)
# and $clsid set. Each test runs in a Wine prefix of its own
# ($TARVENHOLM_WINEPREFIX) and counts its failures in $failures.
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
export WINEPREFIX=${TARVENHOLM_WINEPREFIX:?TARVENHOLM_WINEPREFIX is not set}
export WINEDEBUG=-all
wine() { "$scripts/wine-run.sh" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
default_folder='C:\Program Files\Tarvenholm'
settings='HKCU\Software\VB and VBA Program Settings\Quorvel\Options'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {  # finish MESSAGE: the test's verdict
  [ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
  echo "$1"
}

# The file in the prefix at a path on drive C:.
unix_path() {
  local path=${1#[Cc]:\\}
  echo "$WINEPREFIX/drive_c/${path//\\//}"
}
# The path of a file in $work as Wine sees it (drive Z: is the root).
wine_path() { echo "Z:${1//\//\\}"; }

# The keys the setup program writes, exported as UTF-8 text with LF line
# ends (reg writes UTF-16); a key that does not exist exports as nothing.
# wine-run.sh starts reg again when Wine failed to launch it, so an export
# that fails with the key there is a fault of its own.
keys=('HKLM\Software\Classes' 'HKLM\Software\SolidWorks'
      'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall')
export_keys() {
  local out=$1 i
  mkdir -p "$out"
  for i in "${!keys[@]}"; do
    : >"$out/$i.reg"
    if wine reg export "${keys[$i]}" "$(wine_path "$work/export.reg")" /y >"$work/export.log" 2>&1; then
      iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' >"$out/$i.reg"
    elif wine reg query "${keys[$i]}" >/dev/null 2>&1; then
      fail "reg could not export ${keys[$i]}, which is there: $(cat "$work/export.log")"
    fi
  done
}
same_keys() {  # same_keys BEFORE AFTER WHAT: both exports are equal
  local i
  for i in "${!keys[@]}"; do
    diff -u "$1/$i.reg" "$2/$i.reg" >/dev/null ||
      fail "$3 left ${keys[$i]} changed:
$(diff -u "$1/$i.reg" "$2/$i.reg" | head -40)"
  done
}

# run_setup CODE PROGRAM ARGS...: runs a setup program or uninstaller, waits
# for every process it starts (an uninstaller runs from a copy of itself in
# the temporary folder) and checks its exit code, of which Wine passes on
# the low 8 bits (1638 arrives as 102, 3010 as 194). With $holding set,
# another Wine program stays running, so it waits for the program alone.
holding=
run_setup() {
  local expected=$1 code=0
  shift
  wine "$@" || code=$?
  [ -n "$holding" ] || wineserver -w
  [ "$code" -eq $((expected % 256)) ] ||
    fail "$* exited with $code, not $expected ($((expected % 256)) under Wine)"
}

has() {  # has FILE TEXT...: the export holds each line, ignoring case
  local file=$1 text
  shift
  for text in "$@"; do
    grep -qiF -- "$text" "$file" || fail "$(basename "$file") lacks $text"
  done
}
lacks() {  # lacks FILE TEXT: the export does not hold TEXT, ignoring case
  ! grep -qiF -- "$2" "$1" || fail "$(basename "$1") holds $2"
}

# The first string value after NAME in a file's version resource.
version_string() {
  strings -el "$1" | grep -A1 -x "$2" | sed -n 2p
}

# check_installed OUT VERSION FOLDER MODULE: the setup of VERSION installed
# MODULE (the file it ships) into FOLDER, registered it and wrote its
# uninstall entry; OUT receives the keys.
check_installed() {
  local out=$1 version=$2 folder=$3 module=$4
  local dir dll uninstaller size
  dir=$(unix_path "$folder")
  dll="$dir/Tarvenholm.dll" uninstaller="$dir/uninstall.exe"
  [ -f "$dll" ] || fail "no Tarvenholm.dll in $dir"
  [ -f "$uninstaller" ] || fail "no uninstall.exe in $dir"
  cmp -s "$dll" "$module" || fail "$dll is not the module the $version setup ships"
  export_keys "$out"
  # Wine writes backslashes in values doubled.
  local escaped=${folder//\\/\\\\}
  has "$out/0.reg" "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid\\InprocServer32]" \
      "@=\"$escaped\\\\Tarvenholm.dll\""
  has "$out/1.reg" "[HKEY_LOCAL_MACHINE\\Software\\SolidWorks\\AddIns\\$clsid]" \
      '@=dword:00000001' '"Title"="Tarvenholm"' '"Description"="Mass props with center of volume."'
  # The size in KB of what is installed, rounded up.
  size=$((($(stat -c %s "$dll") + $(stat -c %s "$uninstaller") + 1023) / 1024))
  has "$out/2.reg" '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvenholm]' \
      '"DisplayName"="Tarvenholm"' "\"DisplayVersion\"=\"$version\"" '"Publisher"="Quorvel"' \
      '"URLInfoAbout"="https://quorvel.invalid/tarvenholm"' \
      "\"InstallLocation\"=\"$escaped\"" \
      "\"UninstallString\"=\"\\\"$escaped\\\\uninstall.exe\\\"\"" \
      "\"QuietUninstallString\"=\"\\\"$escaped\\\\uninstall.exe\\\" /S\"" \
      "$(printf '"EstimatedSize"=dword:%08x' "$size")" \
      '"NoModify"=dword:00000001' '"NoRepair"=dword:00000001'
  # COM finds and loads the installed module by its class identifier.
  local loaded
  loaded=$(wine "$probe" "$clsid" | tr -d '\r') || fail "com_probe could not create $clsid"
  [ "${loaded,,}" = "${folder,,}\\tarvenholm.dll" ] ||
    fail "COM loaded '$loaded', not the module installed in $folder"
}
