#!/usr/bin/env bash
# The Linux engine where no window can be opened, and its command line.
#   no_display_test.sh BUILD_DIR
# Every mode ends with 1 within 2 s and says why once, whether DISPLAY is
# unset or names a server that is not there; --help prints the modes and
# options; an argument the engine does not know ends with 2 and the usage
# on standard error.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" HOME="$work" SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
mkdir -p "$TMPDIR" "$work/media"
"$build/tools/zembra-demo-media" "$work/media" >/dev/null
cp "$here/../../demo/demo.toml" "$work/media/show.toml"
"$build/tools/zembra-pack" build "$work/media/show.toml" -o "$work/demo.scr" --engine "$build/src/engine/engine" >/dev/null
chmod +x "$work/demo.scr"

# A display number no server listens on.
nowhere=":$((7000 + $$ % 1000))"
for display in unset "$nowhere"; do
  for mode in /s /c "" "/p 4711"; do
    label="DISPLAY=$display mode '${mode:-none}'"
    code=0
    # shellcheck disable=SC2086
    if [ "$display" = unset ]; then
      env -u DISPLAY timeout -k 1 2 "$work/demo.scr" $mode >"$work/out" 2>"$work/err" || code=$?
    else
      DISPLAY=$display timeout -k 1 2 "$work/demo.scr" $mode >"$work/out" 2>"$work/err" || code=$?
    fi
    [ "$code" != 124 ] && [ "$code" != 137 ] || fail "$label: still running after 2 s"
    [ "$code" = 1 ] || fail "$label: exit code $code, not 1: $(cat "$work/err")"
    [ "$(grep -c 'cannot open the display' "$work/err")" = 1 ] || fail "$label: not said once: $(cat "$work/err")"
    [ -z "$(find "$TMPDIR" -mindepth 1)" ] || fail "$label: temporary files left"
  done
done
echo "ok: with DISPLAY unset or pointing nowhere every mode ends with 1 within 2 s, said once"

"$work/demo.scr" --help >"$work/out" 2>"$work/err" || fail "--help did not end with 0"
for word in /s /c /p /a --root --window-id --help; do
  grep -q -- "$word" "$work/out" || fail "--help does not name $word"
done
[ ! -s "$work/err" ] || fail "--help wrote to standard error"
echo "ok: --help prints the modes and options"

for arg in --bogus /x -q "--window-id"; do
  code=0
  env -u DISPLAY "$work/demo.scr" "$arg" >"$work/out" 2>"$work/err" || code=$?
  [ "$code" = 2 ] || fail "'$arg' ended with $code, not 2"
  grep -q -- "unknown argument '$arg'" "$work/err" || fail "'$arg' was not named: $(cat "$work/err")"
  grep -q "^Usage:" "$work/err" || fail "no usage after '$arg'"
  [ ! -s "$work/out" ] || fail "'$arg' wrote to standard output"
done
echo "ok: an unknown argument is named with the usage on standard error, exit code 2"
