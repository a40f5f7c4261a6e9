#!/usr/bin/env bash
# The Windows engine under Wine, on its own Xvfb and in a fresh 32-bit Wine
# prefix.
#   wine_test.sh CASE BUILD_DIR WIN32_BUILD_DIR
# Wine without a window manager delays a window's destruction by about two
# seconds, so the deadlines are generous; waiting is by polling.
set -euo pipefail
case_name=$1
build=$2
win32=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../host/x11_test_lib.sh
. "$here/../host/x11_test_lib.sh"

engine="$win32/src/engine/engine.exe"
[ -f "$engine" ] || fail "no Windows engine at $engine (./build.sh win32)"
export WINEARCH=win32 WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w
wine_temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name Temp | head -1)

# The engine's own files in the user's Windows temp folder.
no_engine_files_left() {
  local left
  left=$(find "$wine_temp" -maxdepth 1 -name 'zembra-*' | head -3)
  [ -z "$left" ] || fail "temporary files left: $left"
}

startup_shown() { not_black 400 150; }

case "$case_name" in
  show_and_key)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr" "$engine"
    start_show wine "$work/demo.scr" /s
    wait_for 40 startup_shown || fail "the start-up picture never appeared"
    echo "ok: /s shows the start-up picture full screen"
    # A second show while the first runs returns 0 at once.
    code=0
    timeout 30 wine "$work/demo.scr" /s >/dev/null 2>&1 || code=$?
    [ "$code" = 0 ] || fail "the second /s ended with $code"
    running "$show_pid" || fail "the second /s ended the first show"
    echo "ok: a second /s returns 0 and the first show goes on"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the show"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "exit code $code after a key press"
    no_engine_files_left
    echo "ok: a key ends the show with 0 and no temporary file is left"
    ;;
  video_panel)
    make_show "$here/../host/video.toml" "$work/video.scr" "$engine"
    start_show wine "$work/video.scr" /s
    # The panel is 128 x 96 in the middle of the screen: 336,252 to 464,348.
    wait_for 40 not_black 340 256 || fail "no video picture in the panel"
    first=$(pixel 340 256)
    is_black 100 100 || fail "the video spilled outside its panel"
    changed() { [ "$(pixel 340 256)" != "$first" ]; }
    wait_for 10 changed || fail "the video picture does not move on"
    echo "ok: the clip plays in its panel through the media control interface"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "the show did not end"
    no_engine_files_left
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
