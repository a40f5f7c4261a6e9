#!/usr/bin/env bash
# A show listed with zembra-pack xscreensaver, started the way xscreensaver
# starts its hacks: the programs: line's command through /bin/sh, with
# XSCREENSAVER_WINDOW naming xscreensaver's own window, or with
# --window-id appended for the settings dialog's preview.
#   xscreensaver_host_test.sh CASE BUILD_DIR XWINDOW_HELPER
set -euo pipefail
case_name=$1
build=$2
xwindow=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

# A show whose folder and name need quoting, and its programs: line.
mkdir -p "$work/my shows"
scr="$work/my shows/Ann's Show.scr"
make_show "$here/../../demo/demo.toml" "$scr"
line=$("$build/tools/zembra-pack" xscreensaver "$scr" -o "$work/hacks" | tail -n 1)
# The settings dialog looks the description up by the command's first word:
# a link to the show with a plain name, in lower case, with .xml.
[ -s "$work/hacks/ann_s_show.scr.xml" ] || fail "no ann_s_show.scr.xml"
[ "$(readlink "$work/hacks/Ann_s_Show.scr")" = "$scr" ] || fail "no link Ann_s_Show.scr to the show"
# The line is:   "LABEL"  COMMAND \n\  ; the label holds no double quote.
command=${line#  \"*\"  }
command=${command% \\n\\}
[ "$command" != "$line" ] || fail "not a programs: line: $line"
[ "$command" = "$work/hacks/Ann_s_Show.scr --root" ] || fail "not the link's command: $command"

# xscreensaver's window stand-in: white, 320 x 240 at 10,10 over a black root.
"$xwindow" 320 240 >"$work/window" &
pids+=($!)
wait_for 10 test -s "$work/window" || fail "no test window"
id=$(cat "$work/window")
wait_for 10 not_black 100 100 || fail "the test window did not appear"
drawn() { local p; p=$(pixel 20 20) && [ "$p" != "255,255,255" ]; }

case "$case_name" in
  root)
    # xscreensaver runs: /bin/sh -c "exec COMMAND" with the variable set.
    export XSCREENSAVER_WINDOW=$id
    start_show /bin/sh -c "exec $command"
    what="--root draws into XSCREENSAVER_WINDOW"
    ;;
  preview)
    start_show /bin/sh -c "exec $command --window-id $id"
    what="--root --window-id ID draws into that window"
    ;;
  *) fail "unknown case $case_name" ;;
esac
wait_for 20 drawn || fail "the show did not draw into the window (command: $command)"
is_black 600 500 || fail "the show drew outside its window"
kill -TERM "$show_pid"
wait_for 10 ended "$show_pid" || fail "SIGTERM did not end the show"
code=$(exit_code_of "$show_pid")
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
no_temp_files_left
echo "ok: the programs: line's command, $what, and ends on SIGTERM with 0"
