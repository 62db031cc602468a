#!/usr/bin/env bash
# Signs a Windows program or DLL in place with osslsigncode (Authenticode,
# SHA-256), when the environment gives a certificate:
#   SIGN_CERT and SIGN_KEY       PEM certificate (chain) and private key
#                                (SIGN_PASSWORD, if the key has one)
#   SIGN_PKCS12 and SIGN_PASSWORD  a PKCS#12 file and its password
#   SIGN_TIMESTAMP               optional: the URL of an RFC 3161 time-stamp
#                                server
# Without a certificate the file stays unsigned and this says so.
#   sign.sh FILE [NAME]   signs FILE, naming it NAME in what it prints
#   sign.sh --state FILE  writes to FILE what signing would use (nothing
#                         secret), changing it only when that changed, so
#                         the build signs again when the certificate changes
set -euo pipefail

identity() {
  if [ -n "${SIGN_PKCS12:-}" ]; then
    echo "pkcs12 $(sha256sum <"$SIGN_PKCS12" | cut -d' ' -f1) ${SIGN_TIMESTAMP:-}"
  elif [ -n "${SIGN_CERT:-}" ] && [ -n "${SIGN_KEY:-}" ]; then
    echo "pem $(sha256sum <"$SIGN_CERT" | cut -d' ' -f1) ${SIGN_TIMESTAMP:-}"
  else
    echo unsigned
  fi
}

if [ "${1:-}" = --state ]; then
  state=$2
  current=$(identity)
  if [ ! -f "$state" ] || [ "$(cat "$state")" != "$current" ]; then
    echo "$current" >"$state"
  fi
  exit 0
fi

file=${1:?usage: sign.sh FILE [NAME]}
name=${2:-$(basename "$file")}
args=(sign -h sha256 -n Tarvenholm)
if [ -n "${SIGN_PKCS12:-}" ]; then
  : "${SIGN_PASSWORD:?SIGN_PKCS12 is set but SIGN_PASSWORD is not}"
  args+=(-pkcs12 "$SIGN_PKCS12")
elif [ -n "${SIGN_CERT:-}" ] && [ -n "${SIGN_KEY:-}" ]; then
  args+=(-certs "$SIGN_CERT" -key "$SIGN_KEY")
else
  echo "sign: $name is unsigned (no SIGN_CERT and SIGN_KEY, nor SIGN_PKCS12, in the environment)"
  exit 0
fi
if [ -n "${SIGN_TIMESTAMP:-}" ]; then
  args+=(-ts "$SIGN_TIMESTAMP")
fi
# The password reaches osslsigncode through a pipe, not its command line.
if [ -n "${SIGN_PASSWORD:-}" ]; then
  args+=(-readpass /dev/stdin)
fi
signed="$file.signed"
rm -f "$signed"
osslsigncode "${args[@]}" -in "$file" -out "$signed" <<<"${SIGN_PASSWORD:-}" >/dev/null
mv -f "$signed" "$file"
echo "sign: signed $name"
