#!/usr/bin/env bash
# A setup whose module cannot be registered leaves the machine as it found
# it: nothing on a first install, the previous version installed and
# registered on an upgrade.
#   installer_rollback_test.sh FAILING_SETUP OLD_SETUP OLD_MODULE OLD_VERSION
#                              com_probe.exe {CLSID}
set -euo pipefail
failing=$1 old_setup=$2 old_module=$3 old_version=$4 probe=$5 clsid=$6
source "$(dirname "$0")/installer_lib.sh"
folder=$(unix_path "$default_folder")

export_keys "$work/before"
run_setup 2 "$failing" /S
export_keys "$work/failed"
same_keys "$work/before" "$work/failed" "a failed first install"
[ ! -e "$folder" ] || fail "a failed first install left $folder: $(ls -A "$folder")"

run_setup 0 "$old_setup" /S
check_installed "$work/old" "$old_version" "$default_folder" "$old_module"
run_setup 2 "$failing" /S
check_installed "$work/kept" "$old_version" "$default_folder" "$old_module"
same_keys "$work/old" "$work/kept" "a failed upgrade"
[ "$(ls -A "$folder" | sort | tr '\n' ' ')" = 'Tarvenholm.dll uninstall.exe ' ] ||
  fail "a failed upgrade left $(ls -A "$folder" | tr '\n' ' ')in $folder"

finish "a failed registration is rolled back"
