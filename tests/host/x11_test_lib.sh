# Shared by the host tests: a temporary directory "work" and a list "pids"
# of processes, both cleaned up on exit (after before_cleanup, when the
# script defines it), a private Xvfb, screen pixels, polling with a
# deadline.

work=$(mktemp -d)
pids=()
cleanup() {
  if declare -F before_cleanup >/dev/null; then before_cleanup; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  # What the show itself said (a sanitizer's report, say) goes with the failure.
  if [ -s "${work:-}/show.log" ]; then
    echo "--- the show's output:" >&2
    tail -n 60 "$work/show.log" >&2
  fi
  exit 1
}

# A private X server; -displayfd picks a free display number. -noreset:
# by default the server resets when its last client goes (each `import` of
# a screenshot, a killed show), and a client that connects during the reset
# is dropped, so the engine would report it cannot open the display. A
# script may ask for another screen size (XVFB_SCREEN), or start a server
# of its own by defining start_x_server (which exports DISPLAY), before it
# sources this file.
mkfifo "$work/displayfd"
if declare -F start_x_server >/dev/null; then
  start_x_server
else
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-800x600x24}" -nolisten tcp -noreset 3>"$work/displayfd" >/dev/null 2>&1 &
  pids+=($!)
  read -r display_number <"$work/displayfd"
  export DISPLAY=":$display_number"
fi
# Every file the engine makes goes here; the registry too.
export TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" HOME="$work"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# The show: the demo, or another manifest over the demo's media.
make_show() {  # make_show MANIFEST OUT.scr [ENGINE]
  local manifest=$1 out=$2 engine=${3:-$build/src/engine/engine}
  mkdir -p "$work/media"
  [ -f "$work/media/startup.jpg" ] || "$build/tools/zembra-demo-media" "$work/media"
  cp "$manifest" "$work/media/show.toml"
  "$build/tools/zembra-pack" build "$work/media/show.toml" -o "$out" --engine "$engine" >/dev/null
  chmod +x "$out"
}

pixel() {  # pixel X Y -> "R,G,B" of the screen now
  import -window root "$work/shot.png" 2>/dev/null || return 1
  pixel_in_shot "$1" "$2"
}
# pixel_in_shot X Y -> "R,G,B" of the screenshot the last pixel call took,
# so that two points are read off the same moment of a show that moves on.
pixel_in_shot() {
  convert "$work/shot.png" -format '%[fx:int(255*p{'"$1"','"$2"'}.r)],%[fx:int(255*p{'"$1"','"$2"'}.g)],%[fx:int(255*p{'"$1"','"$2"'}.b)]' info:
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

not_black() { local p; p=$(pixel "$1" "$2") && [ "$p" != "0,0,0" ]; }
is_black() { local p; p=$(pixel "$1" "$2") && [ "$p" = "0,0,0" ]; }
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

start_show() {  # start_show SCR ARGS... ; sets show_pid
  "$@" >"$work/show.log" 2>&1 &
  show_pid=$!
  pids+=($show_pid)
}

exit_code_of() {  # waits for the show and prints its exit code
  local code=0
  wait "$1" || code=$?
  echo "$code"
}

no_temp_files_left() {
  local left
  left=$(find "$TMPDIR" -mindepth 1 | head -5)
  [ -z "$left" ] || fail "temporary files left: $left"
}

# The start-up picture (640 x 400 in the middle of 800 x 600) is on screen.
startup_shown() { not_black 400 150; }

