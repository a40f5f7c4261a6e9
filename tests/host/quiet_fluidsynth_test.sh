#!/usr/bin/env bash
# A show whose MIDI track makes FluidSynth warn at every note (each program
# change asks for a bank the soundfont does not have), played with SDL's
# dummy sound device: the show prints one line for FluidSynth's first
# warning and nothing of the thousands that follow; with --verbose
# FluidSynth prints them all.
#   quiet_fluidsynth_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

mkdir -p "$work/media"
"$build/tools/zembra-demo-media" "$work/media" >/dev/null
# 20 s of a bank select to bank 99 and a program change every 5 ms.
python3 - "$work/media/warn.mid" <<'PY'
import struct, sys
events = bytearray()
for i in range(4000):
    events += bytes([10, 0xB0, 0, 99, 0, 0xC0, i % 128, 0, 0x90, 60, 100])
events += bytes([0, 0xFF, 0x2F, 0])
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + bytes(events)
open(sys.argv[1], "wb").write(data)
PY
cat >"$work/media/show.toml" <<'TOML'
[show]
version = "1.0"

[config]
picture = "config.jpg"

[[track]]
file = "warn.mid"
TOML
"$build/tools/zembra-pack" build "$work/media/show.toml" -o "$work/warn.scr" --engine "$build/src/engine/engine" >/dev/null
chmod +x "$work/warn.scr"
export SDL_AUDIODRIVER=dummy

count() { grep -ci "fluidsynth" "$1" || true; }
play() {  # play LOG UNTIL ARGS...: the show until UNTIL (a command) holds
  local log=$1 until=$2
  shift 2
  "$work/warn.scr" /s "$@" >"$log" 2>&1 &
  local pid=$!
  pids+=($pid)
  wait_for 60 $until || fail "the show did not get there: $(head -c 2000 "$log")"
  kill -TERM "$pid"
  wait_for 10 ended "$pid" || fail "the show did not end on SIGTERM"
}

many() { [ "$(count "$work/verbose.log")" -ge 500 ]; }
start=$(date +%s%N)
play "$work/verbose.log" many --verbose
took_ms=$((($(date +%s%N) - start) / 1000000))
echo "ok: --verbose: FluidSynth printed $(count "$work/verbose.log") lines in $took_ms ms"

# The quiet run plays at least twice as long as the verbose one needed for
# its 500 lines.
long_enough() { [ "$(count "$work/quiet.log")" -ge 1 ] && [ $((($(date +%s%N) - qstart) / 1000000)) -ge $((2 * took_ms)) ]; }
qstart=$(date +%s%N)
play "$work/quiet.log" long_enough
lines=$(wc -l <"$work/quiet.log")
[ "$lines" = 1 ] || fail "expected one line, got $lines: $(head -c 2000 "$work/quiet.log")"
grep -q "^zembra: FluidSynth: .* (its further messages are left out; --verbose shows them)$" "$work/quiet.log" ||
  fail "not the line about FluidSynth: $(cat "$work/quiet.log")"
echo "ok: without --verbose one line: $(cat "$work/quiet.log")"
