#!/usr/bin/env bash
# The engine on the Linux host against a hostile or mistaken environment,
# under its own Xvfb: unusable lock files, a lock folder shared by every
# user, a show killed with SIGKILL, the dialog ended by a signal, and a clip
# that plays for 0 ms.
#   hostile_host_test.sh CASE BUILD_DIR
set -euo pipefail
case_name=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

uid=$(id -u)
lock_name="Zembra-$uid.lock"

# Plays the demo until its start-up picture shows, then ends it with a key.
show_runs() {  # show_runs SCR
  start_show "$1" /s
  wait_for 20 startup_shown || fail "the show did not start ($(cat "$work/show.log"))"
  xdotool key space
  wait_for 10 ended "$show_pid" || fail "the show did not end on a key"
  [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
}

case "$case_name" in
  lock_unusable)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    lock="$XDG_RUNTIME_DIR/$lock_name"
    for kind in directory symlink dangling foreign; do
      rm -rf "$lock"
      case $kind in
        directory) mkdir "$lock" ;;
        symlink) echo "someone's" >"$work/target"; ln -s "$work/target" "$lock" ;;
        dangling) ln -s "$work/nowhere" "$lock" ;;
        foreign)
          # A file this user cannot use: another user's (as root), or one
          # without permissions.
          touch "$lock"
          if [ "$uid" = 0 ]; then chown 65534 "$lock"; else chmod 000 "$lock"; fi
          ;;
      esac
      show_runs "$work/demo.scr"
      said=$(grep -c "the show runs without the single-instance lock" "$work/show.log" || true)
      [ "$said" = 1 ] || fail "$kind: said $said times: $(cat "$work/show.log")"
      [ "$kind" != symlink ] || [ "$(cat "$work/target")" = "someone's" ] || fail "the link was followed"
      [ "$kind" != dangling ] || [ ! -e "$work/nowhere" ] || fail "the dangling link was followed"
      echo "ok: a lock file that is a $kind is reported once and the show runs"
    done
    rm -rf "$lock"
    ;;
  lock_shared_tmp)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    # No runtime directory: the lock goes into a folder of this user's
    # alone under the temporary folder, never into the temporary folder.
    unset XDG_RUNTIME_DIR
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the first show did not start"
    first=$show_pid
    dir="$TMPDIR/zembra-locks-$uid"
    [ "$(stat -c '%a %u' "$dir")" = "700 $uid" ] || fail "lock folder: $(stat -c '%a %u' "$dir" 2>&1)"
    [ -f "$dir/$lock_name" ] || fail "no lock file in $dir"
    [ ! -e "$TMPDIR/$lock_name" ] || fail "a lock file in the shared folder"
    code=0
    timeout 10 "$work/demo.scr" /s >"$work/second.log" 2>&1 || code=$?
    [ "$code" = 0 ] || fail "the second /s ended with $code"
    running "$first" || fail "the first show ended"
    [ ! -s "$work/second.log" ] || fail "the second show said: $(cat "$work/second.log")"
    echo "ok: the lock lives in $dir (0700) and still refuses a second show"
    xdotool key space
    wait_for 10 ended "$first" || fail "the first show did not end"
    # A lock folder that others can write is not used.
    chmod 777 "$dir"
    show_runs "$work/demo.scr"
    grep -q "is not a directory of this user's alone" "$work/show.log" || fail "not reported: $(cat "$work/show.log")"
    echo "ok: a lock folder of mode 777 is reported and the show runs"
    rm -rf "$dir"
    ;;
  kill_then_start)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the show did not start"
    killed=$show_pid
    # The private directory comes with the first track or clip written.
    private_dir() {
      left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'zembra-*' -type d)
      [ -n "$left" ]
    }
    wait_for 20 private_dir || fail "the show has no private directory"
    kill -KILL "$killed"
    wait_for 10 ended "$killed" || fail "SIGKILL did not end the show"
    [ -d "$left" ] || fail "the directory went without a clean-up"
    show_runs "$work/demo.scr"
    [ ! -e "$left" ] || fail "the killed show's $left is still there"
    [ ! -e "$left.lock" ] || fail "the killed show's lock file is still there"
    no_temp_files_left
    echo "ok: the next start removes what a show killed with SIGKILL left"
    ;;
  dialog_signals)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    registry="$XDG_CONFIG_HOME/zembra/registry.ini"
    for sig in TERM INT; do
      start_show "$work/demo.scr" /c
      dialog_up() { xdotool search --onlyvisible --name '^demo$' >"$work/dialog" 2>/dev/null; }
      wait_for 20 dialog_up || fail "no dialog"
      wid=$(head -1 "$work/dialog")
      # A moved speed bar, then the signal: nothing is saved, as with Cancel.
      xdotool mousemove --window "$wid" 320 174 click 1
      kill -"$sig" "$show_pid"
      wait_for 10 ended "$show_pid" || fail "SIG$sig did not end the dialog"
      [ "$(exit_code_of "$show_pid")" = 0 ] || fail "SIG$sig: bad exit code"
      if [ -f "$registry" ] && grep -q 'Option8Logo0' "$registry"; then fail "SIG$sig saved the options"; fi
      no_temp_files_left
      echo "ok: SIG$sig ends the dialog as Cancel does"
    done
    ;;
  short_clip)
    # The demo's clip with frames of a microsecond, in its main header and
    # in its stream header (from which FFmpeg would read a length of its
    # own): it plays for 36 microseconds. The packer refuses such a clip,
    # so the one in the packed show is changed afterwards.
    make_show "$here/video.toml" "$work/video.scr"
    python3 - "$work/video.scr" <<'PY' || fail "the packed clip has no headers where expected"
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'AVI LIST', 620000) - 8
assert at >= 620000 and data[at:at + 4] == b'RIFF' and data[at + 24:at + 28] == b'avih'
data[at + 32:at + 36] = struct.pack('<I', 1)
strh = data.find(b'strh', at)
assert 0 < strh - at < 400 and data[strh + 8:strh + 12] == b'vids'
data[strh + 28:strh + 36] = struct.pack('<II', 1, 1000000)
open(sys.argv[1], 'wb').write(data)
PY
    start_show "$work/video.scr" /s
    refused() { grep -q "less than one frame of the show (25 ms)" "$work/show.log"; }
    wait_for 20 refused || fail "the clip was not refused: $(cat "$work/show.log")"
    # The clip is skipped and the show goes on; it ends on a key as any
    # other (Return first, in case a box is up).
    keys_end_it() { xdotool key Return space 2>/dev/null; sleep 0.3; ended "$show_pid"; }
    wait_for 20 keys_end_it || fail "the show did not end"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    echo "ok: a clip shorter than one frame is skipped with a media error when it is opened"
    ;;
  *) fail "unknown case $case_name" ;;
esac
