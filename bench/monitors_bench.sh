#!/usr/bin/env bash
# The Linux host's CPU with the show on two 1920 x 1080 monitors (Xorg's
# dummy driver, outputs DUMMY0 and DUMMY1 side by side) against the same
# show on one of them, measured in the same run:
#   one     DUMMY1 off, the show without a Monitors key (the primary monitor)
#   each    both on, monitors = "each": two slideshows, each composed
#   mirror  both on, monitors = "mirror": one composed, copied to the second
# The show: six 1080p backgrounds following each other at once, every one
# through the same transition (EFFECT, default 34, the iris; each monitor
# shows another picture, so different effects would weigh differently).
# CPU is the engine's user + system time over SECONDS after a 2 s start
# (and the X server's beside it), best of ROUNDS. Goals: each <=
# 2.2 x one, mirror <= 1.3 x one.
#   bench/monitors_bench.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-6}
rounds=${3:-3}
effect=${EFFECT:-34}
xorg=$(command -v Xorg || true)
if [ -z "$xorg" ] || [ ! -f /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
  echo "monitors_bench.sh: needs Xorg with the dummy driver (xserver-xorg-video-dummy)" >&2
  exit 2
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" "$work/media" "$work/none"

cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 131072
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
CONF
mkfifo "$work/displayfd"
"$xorg" -displayfd 3 -config "$work/xorg.conf" -configdir "$work/none" -logfile "$work/xorg.log" \
  -noreset -nolisten tcp -novtswitch -keeptty 3>"$work/displayfd" >/dev/null 2>&1 &
xorg_pid=$!
pids+=($xorg_pid)
read -r -t 20 display_number <"$work/displayfd" || { echo "monitors_bench.sh: Xorg did not start" >&2; exit 2; }
export DISPLAY=":$display_number"
xrandr --newmode zembra1080 148.5 1920 2008 2052 2200 1080 1084 1089 1125 >/dev/null 2>&1 || true
xrandr --addmode DUMMY0 zembra1080 && xrandr --addmode DUMMY1 zembra1080
two() { xrandr --output DUMMY0 --mode zembra1080 --pos 0x0 --output DUMMY1 --mode zembra1080 --right-of DUMMY0; xrandr >/dev/null; }
one() { xrandr --output DUMMY0 --mode zembra1080 --pos 0x0 --output DUMMY1 --off; xrandr >/dev/null; }

# Six 1920 x 1080 pictures and the shows.
i=0
for c in 'rgb(200,40,40)' 'rgb(40,200,40)' 'rgb(40,40,200)' 'rgb(200,200,40)' 'rgb(40,200,200)' 'rgb(200,40,200)'; do
  convert -size 1920x1080 plasma:"$c"-black "$work/media/p$i.jpg"
  i=$((i + 1))
done
convert -size 313x71 xc:gray "$work/media/config.jpg"
write_show() {  # write_show OUT [MONITORS]
  {
    printf '[show]\nversion = "1.0"\n'
    [ -z "${2:-}" ] || printf 'monitors = "%s"\n' "$2"
    printf '[config]\npicture = "config.jpg"\n'
    n=0
    for _ in 1 2 3 4 5 6; do
      printf '[[background]]\npicture = "p%s.jpg"\neffect = %s\nblock = [64, 64]\ndisplay_time = 1\n' "$n" "$effect"
      n=$((n + 1))
    done
  } >"$work/media/show.toml"
  "$build/tools/zembra-pack" build "$work/media/show.toml" -o "$1" >/dev/null
}
write_show "$work/one.scr"
write_show "$work/each.scr" each
write_show "$work/mirror.scr" mirror

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
hz=$(getconf CLK_TCK)
# measure SCR -> "engine% server%" of one core
measure() {
  "$1" /s >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  local e0 x0 t0 e1 x1 t1
  e0=$(ticks "$pid"); x0=$(ticks "$xorg_pid"); t0=$(date +%s%N)
  sleep "$seconds"
  e1=$(ticks "$pid"); x1=$(ticks "$xorg_pid"); t1=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v e0="$e0" -v e1="$e1" -v x0="$x0" -v x1="$x1" -v t="$((t1 - t0))" -v hz="$hz" \
    'BEGIN { s = t / 1e9; printf "%.1f %.1f\n", 100 * (e1 - e0) / hz / s, 100 * (x1 - x0) / hz / s }'
}
best() {  # best MODE SCR: the lowest engine share of the rounds
  local b="" line
  for _ in $(seq 1 "$rounds"); do
    line=$(measure "$2")
    if [ -z "$b" ] || awk -v a="${line% *}" -v c="${b% *}" 'BEGIN { exit !(a < c) }'; then b=$line; fi
  done
  echo "$b"
}
xdotool mousemove 100 100 2>/dev/null || true
one
r_one=$(best one "$work/one.scr")
two
r_each=$(best each "$work/each.scr")
r_mirror=$(best mirror "$work/mirror.scr")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf 'mode    engine%%  xserver%%  engine/one  goal\n'
printf 'one     %6s  %7s  %10s\n' "${r_one% *}" "${r_one#* }" 1.00
printf 'each    %6s  %7s  %10s  <= 2.2\n' "${r_each% *}" "${r_each#* }" "$(ratio "${r_each% *}" "${r_one% *}")"
printf 'mirror  %6s  %7s  %10s  <= 1.3\n' "${r_mirror% *}" "${r_mirror#* }" "$(ratio "${r_mirror% *}" "${r_one% *}")"
