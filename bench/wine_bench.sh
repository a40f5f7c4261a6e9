#!/usr/bin/env bash
# The Windows engine's CPU under Wine against the Linux host's, both playing
# the same still 1920 x 1080 show on a private Xvfb screen: the engine's
# processes (for Wine: the engine and the wineserver) from their threads'
# schedstat nanoseconds, over SECONDS after the show has started. Then the
# wineserver requests a second of the idle Windows engine (WINEDEBUG=+server,
# one line per request), against the frame timer's 40 ticks a second (goal:
# at most ticks + 2).
#   bench/wine_bench.sh [BUILD_DIR] [WIN32_BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
win32=${2:-$here/../build-win32}
seconds=${3:-10}
for f in "$build/tools/zembra-pack" "$build/tools/zembra-demo-media" "$build/src/engine/engine" "$win32/src/engine/engine.exe"; do
  [ -e "$f" ] || { echo "wine_bench.sh: no $f; build first (./build.sh build, ./build.sh win32)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/displayfd"
export DISPLAY=":$display_number" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export SDL_AUDIODRIVER=dummy WINEARCH=win32 WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" "$work/media"

"$build/tools/zembra-demo-media" "$work/media" >/dev/null
convert "$work/media/bg-night.jpg" -resize '1920x1080!' -quality 90 "$work/media/bg.jpg"
cat >"$work/media/still.toml" <<'TOML'
[show]
version = "1.0"

[config]
picture = "config.jpg"

[[background]]
picture = "bg.jpg"
display_time = 600000
TOML
"$build/tools/zembra-pack" build "$work/media/still.toml" -o "$work/linux.scr" --engine "$build/src/engine/engine" >/dev/null
"$build/tools/zembra-pack" build "$work/media/still.toml" -o "$work/win.scr" --engine "$win32/src/engine/engine.exe" >/dev/null
chmod +x "$work/linux.scr"
wineboot -i >/dev/null 2>&1
wineserver -w

# Seconds of CPU of the given processes' threads now alive.
cpu() {
  local total=0 pid f ns
  for pid in "$@"; do
    for f in /proc/"$pid"/task/*/schedstat; do
      read -r ns _ <"$f" 2>/dev/null || continue
      total=$((total + ns))
    done
  done
  echo "$total"
}
percent() { echo "scale=2; 100 * ($2 - $1) / ($seconds * 1000000000)" | bc; }

"$work/linux.scr" /s >/dev/null 2>&1 &
linux_pid=$!
sleep 3
c0=$(cpu "$linux_pid")
sleep "$seconds"
c1=$(cpu "$linux_pid")
kill "$linux_pid"
wait "$linux_pid" 2>/dev/null || true
linux=$(percent "$c0" "$c1")

wine "$work/win.scr" /s >/dev/null 2>&1 &
sleep 8
engine_pids=$(pgrep -f "$work/win.scr" | tr '\n' ' ')
# Only this prefix's server: other Wine users may run their own.
server_pids=
for pid in $(pgrep wineserver); do
  # A server of another test may end between pgrep and the read.
  { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && server_pids="$server_pids $pid"
done
e0=$(cpu $engine_pids)
s0=$(cpu $server_pids)
sleep "$seconds"
e1=$(cpu $engine_pids)
s1=$(cpu $server_pids)
wine_engine=$(percent "$e0" "$e1")
wine_server=$(percent "$s0" "$s1")
total=$(echo "$wine_engine + $wine_server" | bc)
echo "idle, % of a core over $seconds s: Linux host $linux; Wine engine $wine_engine + wineserver $wine_server = $total;" \
  "x_linux $(echo "scale=2; $total / $linux" | bc)"

# The requests: the server's log of the same show, counted over SECONDS.
wineserver -k 2>/dev/null || true
wineserver -w
WINEDEBUG=+server wine "$work/win.scr" /s >/dev/null 2>"$work/server.log" &
sleep 8
# A request is "TID: name( ... )"; its reply is "TID: name() = ...".
requests() { grep -cE '^[0-9a-f]+: [a-z_0-9]+\( ' "$work/server.log" || true; }
r0=$(requests)
sleep "$seconds"
r1=$(requests)
echo "idle, wineserver requests a second over $seconds s: $(( (r1 - r0) / seconds )) (frame ticks 40 a second)"
