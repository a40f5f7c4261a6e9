#!/usr/bin/env bash
# The saver window on a desktop of two displays: an X server (Xorg with
# its dummy driver) whose RandR outputs DUMMY0 (800 x 600 at 0,0) and
# DUMMY1 (640 x 480 at 800,0) SDL reports as two displays.
#   displays_test.sh CASE BUILD_DIR XWINDOW_HELPER
# Skipped (77) where that server cannot run.
set -euo pipefail
case_name=$1
build=$2
xwindow=$3
here=$(cd "$(dirname "$0")" && pwd)
xorg=$(command -v Xorg || true)
if [ -z "$xorg" ] || [ ! -f /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
  echo "skipped: no Xorg with the dummy driver"
  exit 77
fi

# Xorg instead of the shared library's Xvfb.
start_x_server() {
  cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 32768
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
    Modes "800x600"
  EndSubSection
EndSection
CONF
  "$xorg" -displayfd 3 -config "$work/xorg.conf" -configdir "$work/none" -logfile "$work/xorg.log" \
    -noreset -nolisten tcp -novtswitch -keeptty 3>"$work/displayfd" >/dev/null 2>&1 &
  pids+=($!)
  display_number=
  read -r -t 20 display_number <"$work/displayfd" || true
  if [ -z "$display_number" ]; then
    echo "skipped: Xorg with the dummy driver did not start here"
    exit 77
  fi
  export DISPLAY=":$display_number"
}
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

# The second display, right of the first.
xrandr --newmode zembra640 25.175 640 656 752 800 480 490 492 525 >/dev/null 2>&1 || true
xrandr --addmode DUMMY1 zembra640 || fail "no output DUMMY1"
xrandr --output DUMMY0 --mode 800x600 --pos 0x0 --output DUMMY1 --mode zembra640 --right-of DUMMY0 ||
  fail "the second display could not be switched on"
# A full query probes the outputs: only then does the server's current
# state, which SDL reads, count DUMMY1 as connected.
xrandr >/dev/null
# The desktop is white, so that anything black is a window.
xsetroot -solid white

is() { local p; p=$(pixel "$2" "$3") && [ "$p" = "$1" ]; }
not() { local p; p=$(pixel "$2" "$3") && [ "$p" != "$1" ]; }

make_show "$here/../../demo/demo.toml" "$work/demo.scr"

wait_for 10 is 255,255,255 1100 300 || fail "the second display is not white before the show"

start_demo_show() {
  start_show "$work/demo.scr" /s
  # The start-up picture (640 x 400) in the middle of the primary display,
  # the second display black.
  wait_for 20 not 0,0,0 400 150 || fail "the start-up picture never appeared on the primary display"
  wait_for 10 is 0,0,0 1100 300 || fail "the second display is not covered black"
}

# Two pixels of one screenshot: "R,G,B R,G,B".
pixels() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -format \
    '%[fx:int(255*p{'"$1"','"$2"'}.r)],%[fx:int(255*p{'"$1"','"$2"'}.g)],%[fx:int(255*p{'"$1"','"$2"'}.b)] %[fx:int(255*p{'"$3"','"$4"'}.r)],%[fx:int(255*p{'"$3"','"$4"'}.g)],%[fx:int(255*p{'"$3"','"$4"'}.b)]' info:
}
# The name of a colour near one of the test pictures' (red, green, blue),
# "other" for anything else.
colour() {
  local r g b
  IFS=, read -r r g b <<<"$1"
  if [ "$r" -gt 180 ] && [ "$g" -lt 70 ] && [ "$b" -lt 70 ]; then echo red
  elif [ "$g" -gt 180 ] && [ "$r" -lt 70 ] && [ "$b" -lt 70 ]; then echo green
  elif [ "$b" -gt 180 ] && [ "$r" -lt 70 ] && [ "$g" -lt 70 ]; then echo blue
  else echo other; fi
}
# A show of the given [show] line and backgrounds (picture files in
# $work/media): monitor_show OUT "monitors = ..." PICTURE...
monitor_show() {
  local out=$1 line=$2
  shift 2
  {
    printf '[show]\nversion = "1.0"\n%s\n[config]\npicture = "config.jpg"\n' "$line"
    for picture in "$@"; do printf '[[background]]\npicture = "%s"\ndisplay_time = 1500\n' "$picture"; done
  } >"$work/media/monitors.toml"
  "$build/tools/zembra-pack" build "$work/media/monitors.toml" -o "$out" >/dev/null
  chmod +x "$out"
}
monitor_pictures() {
  convert -size 400x600 xc:'rgb(230,20,20)' -size 400x600 xc:'rgb(20,20,230)' +append "$work/media/halves.jpg"
  convert -size 800x600 xc:'rgb(230,20,20)' -size 640x600 xc:'rgb(20,20,230)' +append "$work/media/wide.jpg"
  for c in red:'rgb(230,20,20)' green:'rgb(20,220,20)' blue:'rgb(20,20,230)'; do
    convert -size 800x600 xc:"${c#*:}" "$work/media/${c%%:*}.jpg"
  done
}
is_red_blue() {
  local p
  p=$(pixels "$1" "$2" "$3" "$4") && [ "$(colour "${p% *}")" = red ] && [ "$(colour "${p#* }")" = blue ]
}
is_not_black_pair() {
  local p
  p=$(pixels "$1" "$2" "$3" "$4") && [ "$(colour "${p% *}")" != other ] && [ "$(colour "${p#* }")" != other ]
}
next_colour() { case $1 in red) echo green ;; green) echo blue ;; blue) echo red ;; *) echo none ;; esac; }

# The pointer rests on the second display, where the show finds it.
xdotool mousemove 1100 300
case "$case_name" in
  mirror)
    monitor_pictures
    monitor_show "$work/mirror.scr" 'monitors = "mirror"' halves.jpg
    start_show "$work/mirror.scr" /s
    # 800 x 600 fitted into 640 x 480: the same halves, scaled.
    wait_for 20 is_red_blue 200 300 600 300 || fail "the picture never appeared on the primary display"
    wait_for 10 is_red_blue 960 240 1280 240 || fail "the second display does not show the same frame, fitted"
    is_red_blue 801 1 1439 479 || fail "the fitted frame does not fill the second display"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key on the second display did not end the mirrored show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    echo "ok: mirror shows the primary display's frame on the second one, fitted"
    ;;
  span)
    monitor_pictures
    monitor_show "$work/span.scr" 'monitors = "span"' wide.jpg
    start_show "$work/span.scr" /s
    # One 1440 x 600 frame: its left 800 columns on the primary display, the
    # rest on the second.
    wait_for 20 is_red_blue 400 300 1120 240 || fail "the picture does not span both displays"
    is_red_blue 799 599 800 0 || fail "the picture is not cut at the displays' edge"
    is_red_blue 10 10 1439 479 || fail "the frame's corners are not where the displays are"
    xdotool mousemove 400 300
    wait_for 10 ended "$show_pid" || fail "a move onto the primary display did not end the spanned show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    echo "ok: span draws one picture across both displays"
    ;;
  each)
    monitor_pictures
    monitor_show "$work/each.scr" 'monitors = "each"' red.jpg green.jpg blue.jpg
    start_show "$work/each.scr" /s
    wait_for 20 is_not_black_pair 400 300 1120 240 || fail "the pictures never appeared on both displays"
    # Every look: the second display one picture further on than the
    # primary one; over the looks the pictures change (in step).
    seen=""
    matched=0
    for _ in $(seq 1 12); do
      p=$(pixels 400 300 1120 240)
      first=$(colour "${p% *}")
      second=$(colour "${p#* }")
      if [ "$second" = "$(next_colour "$first")" ]; then
        matched=$((matched + 1))
        case " $seen " in *" $first "*) ;; *) seen="$seen $first" ;; esac
      fi
      sleep 0.4
    done
    # A look that fell between the two displays' changes may differ.
    [ "$matched" -ge 10 ] || fail "the displays are not one picture apart in step ($matched of 12 looks)"
    [ "$(echo $seen | wc -w)" -ge 2 ] || fail "the pictures did not change: $seen"
    xdotool click 1
    wait_for 10 ended "$show_pid" || fail "a click on the second display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: each display plays its own slideshow, one picture apart, changing in step:$seen"
    ;;
  each_key_on_primary)
    monitor_pictures
    monitor_show "$work/each.scr" 'monitors = "each"' red.jpg green.jpg blue.jpg
    xdotool mousemove 400 300
    start_show "$work/each.scr" /s
    wait_for 20 is_not_black_pair 400 300 1120 240 || fail "the pictures never appeared on both displays"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key on the primary display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    echo "ok: a key on the primary display ends a show on each display"
    ;;
  without_key)
    # The same pictures without the key: the second display stays black.
    monitor_pictures
    monitor_show "$work/plain.scr" '' halves.jpg
    start_show "$work/plain.scr" /s
    wait_for 20 is_red_blue 200 300 600 300 || fail "the picture never appeared on the primary display"
    ! wait_for 2 not 0,0,0 1120 240 || fail "the second display shows something without the key"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key did not end the show"
    echo "ok: without the key the second display stays black"
    ;;
  key_on_second)
    start_demo_show
    is 0,0,0 801 1 && is 0,0,0 1439 479 || fail "the cover does not fill the second display"
    not 0,0,0 400 150 || fail "the show is not on the primary display"
    cp "$work/shot.png" "$build/two_displays.png" 2>/dev/null || true
    echo "ok: the show plays on the primary display, the second one is black"
    # Without a window manager the key goes to the window under the pointer:
    # the cover.
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key on the second display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    wait_for 10 is 255,255,255 1100 300 || fail "the cover stayed after the show"
    echo "ok: a key on the second display ends the show with 0; no temporary file left"
    ;;
  button_on_second)
    start_demo_show
    xdotool click 1
    wait_for 10 ended "$show_pid" || fail "a click on the second display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: a mouse button on the second display ends the show with 0"
    ;;
  key_on_primary)
    xdotool mousemove 400 300
    start_demo_show
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key on the primary display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: a key on the primary display ends the show with 0"
    ;;
  move_across)
    start_demo_show
    # A move below the threshold (10 pixels with no settings) on the cover
    # keeps the show; one over the edge into the primary display ends it.
    xdotool mousemove 1104 303
    ! wait_for 2 ended "$show_pid" || fail "a 5-pixel move on the second display ended the show"
    xdotool mousemove 700 300
    wait_for 10 ended "$show_pid" || fail "a move from the second display onto the first did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    echo "ok: pointer moves are measured across the displays"
    ;;
  display_removed)
    # The pointer on the primary display, so that the server need not move
    # it when the other display goes.
    xdotool mousemove 400 300
    start_demo_show
    ! wait_for 1 ended "$show_pid" || fail "the show ended on its own"
    xrandr --output DUMMY1 --off
    wait_for 10 ended "$show_pid" || fail "removing a display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: a display removed during the show ends it with 0"
    ;;
  focus)
    # A window of another program, beneath the show once it starts.
    "$xwindow" 100 100 >"$work/window" &
    pids+=($!)
    wait_for 10 test -s "$work/window" || fail "no test window"
    other=$(cat "$work/window")
    start_demo_show
    # The focus going to the cover (the window under the pointer) keeps
    # the show; going to the other program's window ends it.
    eval "$(xdotool getmouselocation --shell)"
    cover=${WINDOW:-}
    [ -n "$cover" ] && [ "$cover" != "$other" ] || fail "no cover under the pointer"
    primary=$(xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null | grep -vx "$cover" | head -1)
    [ -n "$primary" ] || fail "no saver window"
    xdotool windowfocus "$primary"
    xdotool windowfocus "$cover"
    ! wait_for 2 ended "$show_pid" || fail "the focus moving from the saver window to the cover ended the show"
    xdotool windowfocus "$other"
    wait_for 10 ended "$show_pid" || fail "the focus leaving the show's windows did not end it"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: the focus may pass between the show's windows; leaving them ends the show with 0"
    ;;
  sigterm)
    start_demo_show
    start=$(date +%s%N)
    kill -TERM "$show_pid"
    while ! ended "$show_pid" && [ $(($(date +%s%N) - start)) -lt 1000000000 ]; do sleep 0.05; done
    ended "$show_pid" || fail "SIGTERM did not end the show within 1 s"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    wait_for 10 is 255,255,255 1100 300 || fail "the cover stayed after the show"
    echo "ok: SIGTERM ends a show on two displays within 1 s, covers and all"
    ;;
  display_added)
    xrandr --output DUMMY1 --off
    xdotool mousemove 400 300
    "$work/demo.scr" /s >"$work/show.log" 2>&1 &
    show_pid=$!
    pids+=($show_pid)
    wait_for 20 not 0,0,0 400 150 || fail "the show did not start on the one display"
    ! wait_for 1 ended "$show_pid" || fail "the show ended on its own"
    xrandr --output DUMMY1 --mode zembra640 --right-of DUMMY0
    wait_for 10 ended "$show_pid" || fail "adding a display did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: a display added during the show ends it with 0"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
