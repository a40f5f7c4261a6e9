#!/usr/bin/env bash
# A show with music on a machine without sound, through SDL's ALSA driver:
# the library's own messages stay hidden and the show prints exactly one
# line, about the missing device; with --verbose the library's messages
# are shown as well.
#   quiet_audio_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

make_show "$here/playlist.toml" "$work/playlist.scr"

# An ALSA configuration whose default device is a card no machine has, so
# the probe fails here as it does on a machine without sound, and the
# library reports each step of it.
cat >"$work/asound.conf" <<'CONF'
pcm.!default { type hw card { @func card_inum card ZembraNoSuchCard } }
CONF
export SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/asound.conf"

play() {  # play LOG ARGS...: the show until it has said there is no sound
  local log=$1
  shift
  "$work/playlist.scr" /s "$@" >"$log" 2>&1 &
  local pid=$!
  pids+=($pid)
  wait_for 30 grep -q "no audio device" "$log" || fail "the missing device was not reported: $(cat "$log")"
  kill -TERM "$pid"
  wait_for 10 ended "$pid" || fail "the show did not end on SIGTERM"
}

play "$work/quiet.log"
lines=$(wc -l <"$work/quiet.log")
[ "$lines" = 1 ] || fail "expected one line about sound, got $lines: $(cat "$work/quiet.log")"
grep -q "^zembra: no audio device (.*); the show goes on without sound$" "$work/quiet.log" ||
  fail "not the line about sound: $(cat "$work/quiet.log")"
echo "ok: without sound the show prints one line: $(cat "$work/quiet.log")"

play "$work/verbose.log" --verbose
grep -q "^ALSA lib " "$work/verbose.log" || fail "--verbose shows no library message: $(cat "$work/verbose.log")"
[ "$(grep -c "no audio device" "$work/verbose.log")" = 1 ] || fail "--verbose: the device reported more than once"
echo "ok: --verbose shows the library's $(grep -c "^ALSA lib " "$work/verbose.log") messages too"
