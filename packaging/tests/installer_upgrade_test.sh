#!/usr/bin/env bash
# Upgrades from an older version, into a folder of the user's choosing, and
# while a program has the module loaded as the host does; refuses to
# downgrade; uninstalls while the module is loaded.
#   installer_upgrade_test.sh SETUP MODULE VERSION OLD_SETUP OLD_MODULE
#                             OLD_VERSION com_probe.exe dll_holder.exe
#                             press_button.exe {CLSID}
# MODULE and OLD_MODULE are the Tarvenholm.dll each setup ships.
set -euo pipefail
setup=$1 module=$2 version=$3 old_setup=$4 old_module=$5 old_version=$6
probe=$7 holder=$8 press=$9 clsid=${10}
source "$(dirname "$0")/installer_lib.sh"
custom='C:\Tools\Tarvenholm'
pending='HKLM\System\CurrentControlSet\Control\Session Manager'
IDCANCEL=2 IDRETRY=4

cmp -s "$module" "$old_module" && fail "the two setups ship the same module"
export_keys "$work/before"

# Old to new, in a folder of the user's choosing, which the upgrade keeps.
run_setup 0 "$old_setup" /S "/D=$custom"
check_installed "$work/old" "$old_version" "$custom" "$old_module"
run_setup 0 "$setup" /S
check_installed "$work/new" "$version" "$custom" "$module"
[ ! -e "$(unix_path "$default_folder")" ] || fail "the upgrade installed into $default_folder"
[ "$(ls -A "$(unix_path "$custom")" | sort | tr '\n' ' ')" = 'Tarvenholm.dll uninstall.exe ' ] ||
  fail "the upgrade left $(ls -A "$(unix_path "$custom")" | tr '\n' ' ')in $custom"

# New to old is refused and changes nothing.
run_setup 1638 "$old_setup" /S
check_installed "$work/refused" "$version" "$custom" "$module"
same_keys "$work/new" "$work/refused" "refusing to downgrade"

run_setup 0 "$(unix_path "$custom")/uninstall.exe" /S
export_keys "$work/removed"
same_keys "$work/before" "$work/removed" "uninstalling"

# hold MODULE: a program has MODULE loaded until release is called.
hold() {
  rm -f "$work/ready" "$work/stop"
  wine "$holder" "$1" "$(wine_path "$work/ready")" "$(wine_path "$work/stop")" &
  holder_pid=$! holding=1
  local i
  for i in $(seq 300); do
    [ -e "$work/ready" ] && return 0
    kill -0 "$holder_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "dll_holder did not load $1"
  return 1
}
release() {
  touch "$work/stop"
  wait "$holder_pid" || fail "dll_holder exited with $?"
}
# settle: no other Wine program runs; waits for Wine to be idle.
settle() {
  holding=
  wineserver -w
}
# Starts Wine again, as Windows restarts: it carries out the renames and
# deletions left for the restart.
restart() {
  holding=
  wineserver -k || true
  wineserver -w
  wine wineboot -r >/dev/null 2>&1 || true
  wineserver -w
}
pending_names() {
  wine reg query "$pending" /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' || true
}

# Upgrading while the host has the old module loaded: the new module is on
# disk and registered, the old one renamed aside until the next restart.
folder=$(unix_path "$default_folder")
run_setup 0 "$old_setup" /S
check_installed "$work/old2" "$old_version" "$default_folder" "$old_module"
hold "$default_folder\\Tarvenholm.dll"
run_setup 0 "$setup" /S
check_installed "$work/in_use" "$version" "$default_folder" "$module"
kill -0 "$holder_pid" 2>/dev/null || fail "dll_holder stopped during the upgrade"
cmp -s "$folder/Tarvenholm.dll.1.old" "$old_module" ||
  fail "the old module is not beside the new one as Tarvenholm.dll.1.old"
pending_names | grep -qiF 'Tarvenholm.dll.1.old' ||
  fail "Tarvenholm.dll.1.old is not to be deleted at the next restart: $(pending_names)"
release
restart
[ ! -e "$folder/Tarvenholm.dll.1.old" ] || fail "the restart left Tarvenholm.dll.1.old"
check_installed "$work/restarted" "$version" "$default_folder" "$module"

# Uninstalling while the host has the module loaded: unregistered and its
# entry gone; the module goes at the next restart, which the exit code asks
# for. The uninstaller runs from a copy, as it does itself, so that its exit
# code is the one seen here; cmd passes the folder unquoted, as the
# uninstaller needs it.
hold "$default_folder\\Tarvenholm.dll"
cp "$folder/uninstall.exe" "$work/uninstall.exe"
run_setup 3010 cmd /c "$(wine_path "$work/uninstall.exe") /S _?=$default_folder"
kill -0 "$holder_pid" 2>/dev/null || fail "dll_holder stopped during the uninstall"
export_keys "$work/uninstalled"
same_keys "$work/before" "$work/uninstalled" "uninstalling while in use"
[ ! -e "$folder/Tarvenholm.dll" ] && [ ! -e "$folder/uninstall.exe" ] ||
  fail "uninstalling while in use left $(ls -A "$folder" | tr '\n' ' ')"
release
restart
[ ! -e "$folder" ] || fail "the restart left $folder: $(ls -A "$folder")"

# Interactively, an older setup says that a newer version is installed.
run_setup 0 "$setup" /S
press() {  # press TEXT ID: the user presses button ID where TEXT shows
  wine "$press" "$1" "$2" || fail "could not press $2 where '$1' shows"
}
wine "$old_setup" &
setup_pid=$! holding=1
press "is installed, which is newer than this setup" 1
code=0
wait "$setup_pid" || code=$?
settle
[ "$code" -eq $((1638 % 256)) ] || fail "the interactive downgrade exited with $code"
check_installed "$work/refused2" "$version" "$default_folder" "$module"

# Interactively, uninstalling while the host has the module loaded asks to
# close SolidWorks first; cancelled, it changes nothing.
hold "$default_folder\\Tarvenholm.dll"
cp "$folder/uninstall.exe" "$work/uninstall.exe"
wine cmd /c "$(wine_path "$work/uninstall.exe") _?=$default_folder" &
setup_pid=$!
press "Tarvenholm $version Uninstall" 1
press "Close SolidWorks, then choose Retry" "$IDCANCEL"
code=0
wait "$setup_pid" || code=$?
[ "$code" -eq 1 ] || fail "the cancelled uninstall exited with $code"
check_installed "$work/kept" "$version" "$default_folder" "$module"
release
settle

# Interactively, upgrading while the host has the module loaded asks to close
# SolidWorks and writes nothing until then; once it is closed, Retry
# upgrades.
run_setup 0 "$folder/uninstall.exe" /S
run_setup 0 "$old_setup" /S
hold "$default_folder\\Tarvenholm.dll"
wine "$setup" &
setup_pid=$!
press "Installation Folder" 1
press "Close SolidWorks, then choose Retry" "$IDCANCEL"
code=0
wait "$setup_pid" || code=$?
[ "$code" -eq 1 ] || fail "the cancelled upgrade exited with $code"
check_installed "$work/old3" "$old_version" "$default_folder" "$old_module"
wine "$setup" &
setup_pid=$!
press "Installation Folder" 1
# Wait for the question, then close "SolidWorks" before answering it.
press "Close SolidWorks, then choose Retry" 0
cmp -s "$folder/Tarvenholm.dll" "$old_module" || fail "the setup wrote the module before asking"
release
press "Close SolidWorks, then choose Retry" "$IDRETRY"
press "Completed" 1
code=0
wait "$setup_pid" || code=$?
settle
[ "$code" -eq 0 ] || fail "the interactive upgrade exited with $code"
check_installed "$work/retried" "$version" "$default_folder" "$module"
[ ! -e "$folder/Tarvenholm.dll.1.old" ] || fail "the interactive upgrade left Tarvenholm.dll.1.old"

finish "upgraded from $old_version in place and while in use, silently and interactively; refused to downgrade"
