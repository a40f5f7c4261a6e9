#!/usr/bin/env bash
# Signing a Windows .scr with osslsigncode: zembra-pack build --sign with a
# test certificate that this test makes with openssl, the password from a
# file or from ZEMBRA_SIGN_PASSWORD. The signed file verifies, its package
# reads and plays exactly as the unsigned one's, and failures are clear and
# leave no temporary file.
#   sign_test.sh BUILD_DIR WIN32_BUILD_DIR
set -euo pipefail
build=$1
win32=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
engine="$win32/src/engine/engine.exe"
[ -f "$engine" ] || { echo "skipped: no Windows engine (./build.sh win32)"; exit 77; }
pack="$build/tools/zembra-pack"
render="$build/tools/zembra-render"
cd "$work"

# A self-signed code-signing certificate, its key in a .pfx with a password.
openssl req -x509 -newkey rsa:2048 -keyout key.pem -out cert.pem -days 2 -nodes -subj "/CN=Zembra Test Publisher" \
  -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1 || fail "openssl could not make the certificate"
openssl pkcs12 -export -out test.pfx -inkey key.pem -in cert.pem -passout pass:'s3cret pass' >/dev/null 2>&1
printf 's3cret pass\n' >password.txt
printf 'wrong\n' >wrong.txt

"$pack" build "$here/../../docs/example.toml" -o plain.scr --engine "$engine" >/dev/null
"$pack" build "$here/../../docs/example.toml" -o "My Show.scr" --engine "$engine" --sign test.pfx \
  --sign-password-file password.txt >out.txt || fail "build --sign failed: $(cat out.txt)"
grep -q "signed" out.txt || fail "build --sign did not say it signed: $(cat out.txt)"
osslsigncode verify -CAfile cert.pem "My Show.scr" >verify.txt 2>&1 || fail "the signature does not verify: $(cat verify.txt)"
grep -q "Zembra Test Publisher" verify.txt || fail "the signer is not the test certificate"
echo "ok: build --sign signs the .scr and osslsigncode verify passes"

# The package reads as before: inspect finds nothing, and the show plays
# the same frames as the unsigned file's.
"$pack" inspect "My Show.scr" >inspect.txt || fail "inspect finds problems in the signed file: $(tail -5 inspect.txt)"
"$render" show plain.scr --at 500,3000,7000,12000 --out a >/dev/null
"$render" show "My Show.scr" --at 500,3000,7000,12000 --out b >/dev/null
for f in a/*.png; do cmp -s "$f" "b/${f#a/}" || fail "frame ${f#a/} of the signed show differs"; done
echo "ok: the signed show's package reads and plays exactly as the unsigned one"

# The password from the environment; never on osslsigncode's command line.
ZEMBRA_SIGN_PASSWORD='s3cret pass' "$pack" build "$here/../../docs/example.toml" -o env.scr --engine "$engine" \
  --sign test.pfx >/dev/null || fail "build --sign with ZEMBRA_SIGN_PASSWORD failed"
osslsigncode verify -CAfile cert.pem env.scr >/dev/null 2>&1 || fail "the file signed with the environment's password does not verify"
grep -q 's3cret' "$here/../../tools/pack/lib/sign_file.cpp" && fail "a password in the source"
echo "ok: the password may come from ZEMBRA_SIGN_PASSWORD"

# Failures: a wrong password, a missing certificate, a Linux engine.
code=0
"$pack" build "$here/../../docs/example.toml" -o bad.scr --engine "$engine" --sign test.pfx \
  --sign-password-file wrong.txt 2>err.txt >/dev/null || code=$?
[ "$code" = 2 ] || fail "a wrong password gave $code"
grep -q "Wrong password" err.txt || fail "no reason for the wrong password: $(cat err.txt)"
grep -q "written unsigned" err.txt || fail "the message does not say the file is unsigned: $(cat err.txt)"
! osslsigncode verify -CAfile cert.pem bad.scr >/dev/null 2>&1 || fail "bad.scr verifies"
code=0
"$pack" build "$here/../../docs/example.toml" -o none.scr --engine "$engine" --sign nothere.pfx 2>err.txt >/dev/null || code=$?
[ "$code" = 2 ] && grep -q "nothere.pfx: cannot read" err.txt || fail "a missing certificate: $code $(cat err.txt)"
code=0
"$pack" build "$here/../../docs/example.toml" -o linux.scr --sign test.pfx --sign-password-file password.txt \
  2>err.txt >/dev/null || code=$?
[ "$code" = 2 ] && grep -q "only a Windows .scr can be signed" err.txt || fail "a Linux engine: $code $(cat err.txt)"
[ ! -e linux.scr ] || fail "the refused Linux build wrote linux.scr"
left=$(ls -a | grep -c 'signing-' || true)
[ "$left" = 0 ] || fail "temporary files left: $(ls -a | grep signing-)"
echo "ok: a wrong password, a missing certificate and a Linux engine are refused with their reason"
