#!/usr/bin/env bash
# Makes the setup program with a throwaway self-signed certificate and checks
# that the module, the uninstaller and the setup program carry an intact
# signature by it, before and after installing; without a certificate the
# same steps build unsigned and say so.
#   installer_signing_test.sh BUILT_DLL {CLSID} VERSION
set -euo pipefail
built=$1 clsid=$2 version=$3
probe=
source "$(dirname "$0")/installer_lib.sh"
make_setup=$(cd "$(dirname "$0")/../windows" && pwd)/make-setup.sh
unset SIGN_CERT SIGN_KEY SIGN_PKCS12 SIGN_PASSWORD SIGN_TIMESTAMP

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tarvenholm test/O=Quorvel" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
# signed FILE: an Authenticode signature by the throwaway certificate whose
# digest is the file's (the certificate is its own root).
signed() {
  local out
  out=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1) ||
    { fail "$1 has no valid signature: $(echo "$out" | tail -5)"; return; }
  echo "$out" | grep -q 'Subject: /CN=Tarvenholm test/O=Quorvel' || fail "$1 is not signed by the test certificate"
  echo "$out" | grep -qx 'Signature verification: ok' || fail "$1: signature not verified"
}
unsigned() {
  ! osslsigncode extract-signature -in "$1" -out "$work/sig.der" >/dev/null 2>&1 ||
    fail "$1 is signed"
  rm -f "$work/sig.der"
}

# With a PEM certificate and key.
SIGN_CERT=$work/cert.pem SIGN_KEY=$work/key.pem \
  "$make_setup" "$built" "$version" "$clsid" "$work/pem/setup.exe" "$work/pem" >"$work/pem.log"
signed "$work/pem/Tarvenholm.dll"
signed "$work/pem/setup.exe"
grep -q 'unsigned' "$work/pem.log" && fail "signing said unsigned: $(cat "$work/pem.log")"

run_setup 0 "$work/pem/setup.exe" /S
folder=$(unix_path "$default_folder")
cmp -s "$folder/Tarvenholm.dll" "$work/pem/Tarvenholm.dll" || fail "the installed module is not the signed one"
signed "$folder/Tarvenholm.dll"
signed "$folder/uninstall.exe"
run_setup 0 "$folder/uninstall.exe" /S
[ ! -e "$folder" ] || fail "uninstalling left $folder"

# With a PKCS#12 file and its password.
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout pass:throwaway
SIGN_PKCS12=$work/cert.p12 SIGN_PASSWORD=throwaway \
  "$make_setup" "$built" "$version" "$clsid" "$work/p12/setup.exe" "$work/p12" >"$work/p12.log"
signed "$work/p12/Tarvenholm.dll"
signed "$work/p12/setup.exe"
grep -q throwaway "$work/p12.log" && fail "the build printed the password"

# Without a certificate: unsigned, and it says so for each file.
"$make_setup" "$built" "$version" "$clsid" "$work/none/setup.exe" "$work/none" >"$work/none.log"
unsigned "$work/none/Tarvenholm.dll"
unsigned "$work/none/setup.exe"
[ "$(grep -c 'is unsigned' "$work/none.log")" -eq 3 ] ||
  fail "an unsigned build did not say so for the module, uninstaller and setup: $(cat "$work/none.log")"

finish "signed the module, the uninstaller and the setup program"
