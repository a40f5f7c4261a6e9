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
# Run by the library's clean-up before it ends the test's processes.
before_cleanup() {
  [ -z "${pulse_pid:-}" ] || kill "$pulse_pid" 2>/dev/null || true
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
}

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

# How long each picture of the large show stays.
large_display_ms=${ZEMBRA_LARGE_DISPLAY_MS:-250}

# The per-saver key of the show NAME as "wine reg" prints it.
saver_key() { wine reg query "HKCU\\Software\\ScreenSaver\\$1" 2>/dev/null | tr -d '\r'; }

# The dialog's client area on the screen: sets dialog_x, dialog_y. Its
# window is found by its caption, the saver name.
find_dialog() {
  local id geometry
  id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) || return 1
  [ -n "$id" ] || return 1
  geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
  read -r dialog_x dialog_y <<<"$geometry"
  [ -n "$dialog_x" ]
}

# The Windows path of a file in the prefix: unix_of 'C:\x' -> its file.
unix_of() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# A registry value as "wine reg query" prints it (empty when missing).
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v {sub(/^ +/, ""); sub(/^[^ ]+ +[^ ]+ +/, ""); print; exit}'; }
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Zembra.Demo_Show'
# Installs "Demo Show.scr" with the installer's options ($@) and waits.
install_demo() {
  make_show "$here/../../demo/demo.toml" "$work/Demo Show.scr" "$engine"
  "$build/tools/zembra-pack" installer "$work/Demo Show.scr" -o "$work/Setup.exe" 2>"$work/warning" >/dev/null ||
    fail "zembra-pack installer failed"
  grep -q "installed as 'Demo_Show.scr'" "$work/warning" || fail "no warning about the name with a blank"
  wine "$work/Setup.exe" /S "$@" >/dev/null 2>&1 || fail "the installer ended with an error"
  wineserver -w
}
# Runs the uninstaller silently and waits for it (it runs from a copy).
uninstall_demo() {
  local folder=$1
  wine "$folder\Uninstall.exe" /S >/dev/null 2>&1 || true
  wineserver -w
}

case "$case_name" in
  installer)
    # Per machine (Wine's user is an administrator): the .scr in the
    # system folder of a 32-bit Windows, the entry in HKLM's list.
    wine reg add 'HKCU\Software\ScreenSaver\Demo_Show' /v AudioMute /t REG_DWORD /d 1 /f >/dev/null 2>&1
    install_demo
    scr=$(unix_of 'C:\windows\system32\Demo_Show.scr')
    [ -f "$scr" ] || fail "the .scr is not in system32"
    cmp -s "$scr" "$work/Demo Show.scr" || fail "the installed .scr differs from the built one"
    [ "$(reg_value "HKLM\\$uninstall_key" DisplayName)" = "Demo Show (screen saver)" ] ||
      fail "no entry in the installed programs: $(wine reg query "HKLM\\$uninstall_key" 2>&1 | tr -d '\r')"
    uninstaller=$(reg_value "HKLM\\$uninstall_key" UninstallString)
    case "$uninstaller" in *'Zembra\Demo_Show\Uninstall.exe"') ;; *) fail "uninstall string $uninstaller" ;; esac
    [ -z "$(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)" ] || fail "installed without /Active, it became the screen saver"
    folder=$(reg_value "HKLM\\$uninstall_key" InstallLocation)
    [ -f "$(unix_of "$folder\Uninstall.exe")" ] || fail "no uninstaller in $folder"
    echo "ok: /S installs Demo_Show.scr into system32 with its entry and uninstaller"
    start_show wine 'C:\windows\system32\Demo_Show.scr' /s
    wait_for 40 startup_shown || fail "the installed saver shows no start-up picture"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key did not end the installed saver"
    wineserver -w
    echo "ok: the installed saver runs /s"
    uninstall_demo "$folder"
    [ ! -e "$scr" ] || fail "the uninstall left the .scr"
    ! reg_key_exists "HKLM\\$uninstall_key" || fail "the uninstall left the programs entry"
    ! reg_key_exists 'HKCU\Software\ScreenSaver\Demo_Show' || fail "the uninstall left the options key"
    [ ! -e "$(unix_of "$folder")" ] || fail "the uninstall left its folder"
    [ ! -e "$(unix_of 'C:\Program Files\Zembra')" ] || fail "the uninstall left the Zembra folder"
    echo "ok: the uninstall leaves nothing: no .scr, entry, options key, uninstaller or folder"
    ;;
  installer_per_user)
    # Per user, made the active screen saver; the one active before comes
    # back with the uninstall.
    wine reg add 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE /t REG_SZ /d 'C:\windows\system32\old.scr' /f >/dev/null 2>&1
    install_demo /CurrentUser /Active
    scr_win=$(reg_value "HKCU\\$uninstall_key" ScreenSaver)
    case "$scr_win" in *'\Programs\Zembra\Demo_Show\Demo_Show.scr') ;; *) fail "per-user .scr at $scr_win" ;; esac
    [ -f "$(unix_of "$scr_win")" ] || fail "no .scr at $scr_win"
    [ ! -e "$(unix_of 'C:\windows\system32\Demo_Show.scr')" ] || fail "a per-user install wrote to system32"
    ! reg_key_exists "HKLM\\$uninstall_key" || fail "a per-user install wrote to HKLM"
    [ "$(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)" = "$scr_win" ] || fail "/Active did not make it the screen saver"
    [ "$(reg_value 'HKCU\Control Panel\Desktop' ScreenSaveActive)" = 1 ] || fail "/Active did not switch the screen saver on"
    echo "ok: /S /CurrentUser /Active installs per user and makes it the screen saver"
    folder=$(reg_value "HKCU\\$uninstall_key" InstallLocation)
    uninstall_demo "$folder"
    [ ! -e "$(unix_of "$scr_win")" ] || fail "the uninstall left the .scr"
    ! reg_key_exists "HKCU\\$uninstall_key" || fail "the uninstall left the programs entry"
    [ ! -e "$(unix_of "$folder")" ] || fail "the uninstall left its folder"
    [ "$(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)" = 'C:\windows\system32\old.scr' ] ||
      fail "the screen saver active before did not come back: $(reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE)"
    echo "ok: the per-user uninstall leaves nothing and gives back the screen saver active before"
    ;;
  monitors_one)
    # A show for every monitor (monitors = "span", and "each") on Wine's
    # one monitor: the layout of one monitor, the show as on the primary one.
    for mode in span each; do
      mkdir -p "$work/media"
      sed "s/^\[show\]/[show]\nmonitors = \"$mode\"/" "$here/../../demo/demo.toml" >"$work/$mode.toml"
      grep -q "monitors = \"$mode\"" "$work/$mode.toml" || fail "no monitors key in the test manifest"
      make_show "$work/$mode.toml" "$work/$mode.scr" "$engine"
      start_show wine "$work/$mode.scr" /s
      wait_for 40 startup_shown || fail "monitors = $mode: the start-up picture never appeared"
      xdotool key space
      wait_for 15 ended "$show_pid" || fail "monitors = $mode: a key did not end the show"
      [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
      wineserver -w
    done
    echo "ok: span and each play on one monitor as the show does on the primary one"
    ;;
  signed_show)
    # A .scr signed with a test certificate plays its show under Windows.
    command -v osslsigncode >/dev/null && command -v openssl >/dev/null || { echo "skipped: no osslsigncode"; exit 77; }
    openssl req -x509 -newkey rsa:2048 -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 -nodes \
      -subj "/CN=Zembra Test Publisher" >/dev/null 2>&1
    openssl pkcs12 -export -out "$work/test.pfx" -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:pw >/dev/null 2>&1
    mkdir -p "$work/media"
    "$build/tools/zembra-demo-media" "$work/media"
    cp "$here/../../demo/demo.toml" "$work/media/show.toml"
    ZEMBRA_SIGN_PASSWORD=pw "$build/tools/zembra-pack" build "$work/media/show.toml" -o "$work/demo.scr" \
      --engine "$engine" --sign "$work/test.pfx" >/dev/null
    osslsigncode verify -CAfile "$work/cert.pem" "$work/demo.scr" >/dev/null 2>&1 || fail "the signed .scr does not verify"
    start_show wine "$work/demo.scr" /s
    wait_for 40 startup_shown || fail "the signed show's start-up picture never appeared"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the signed show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_engine_files_left
    echo "ok: a signed .scr verifies and plays its show under Wine"
    ;;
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
  fit)
    # The Windows engine scales the start-up picture to cover the screen:
    # its corners, black around the picture at its own size, are lit.
    make_show "$here/fit.toml" "$work/fit.scr" "$engine"
    start_show wine "$work/fit.scr" /s
    wait_for 40 startup_shown || fail "the start-up picture never appeared"
    wait_for 10 not_black 3 3 || fail "the start-up picture does not cover the corner"
    not_black 796 596 || fail "the start-up picture does not cover the far corner"
    echo "ok: the start-up picture covers the whole screen"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the show"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "exit code $code after a key press"
    no_engine_files_left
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
  config_dialog)
    # /c shows the dialog with the system's controls; ticking "BackGround
    # FullScreen" and Return write the options; the next /s stretches the
    # small background picture over the whole screen.
    make_show "$here/options.toml" "$work/options.scr" "$engine"
    start_show wine "$work/options.scr" /s
    wait_for 40 not_black 400 300 || fail "the background picture never appeared"
    is_black 5 5 || fail "the picture covers the corner before the option is set"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "the first show did not end"
    echo "ok: without options the picture stands in the middle"

    start_show wine "$work/options.scr" /c
    wait_for 40 find_dialog options || fail "no dialog captioned with the saver name"
    # The configuration picture (BitmapPanel) over the dialog's face.
    dialog_painted() {
      face=$(pixel $((dialog_x + 360)) $((dialog_y + 415))) &&
        picture=$(pixel $((dialog_x + 40)) $((dialog_y + 60))) &&
        [ "$face" != "0,0,0" ] && [ "$picture" != "$face" ]
    }
    wait_for 20 dialog_painted || fail "the dialog shows no picture on its face (face $face, picture $picture)"
    echo "ok: /c shows the dialog with its picture, captioned with the saver name"
    ! wine reg query 'HKCU\Software\ScreenSaver\options' >/dev/null 2>&1 || fail "the key exists before OK"
    # The check box's text, then Return for the default button (OK).
    xdotool mousemove $((dialog_x + 200)) $((dialog_y + 250)) click 1
    sleep 0.5
    xdotool key Return
    wait_for 15 ended "$show_pid" || fail "Return did not close the dialog"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "the dialog ended with $code"
    key=$(saver_key options)
    grep -Eq 'BgFullScreen +REG_DWORD +0x1' <<<"$key" || fail "BgFullScreen not written as 1: $key"
    grep -Eq 'AudioMute +REG_DWORD +0x0' <<<"$key" || fail "AudioMute not written as 0: $key"
    echo "ok: OK writes BgFullScreen=1 and AudioMute=0 to the saver's key"

    # Unticking the box and Escape (Cancel) write nothing.
    start_show wine "$work/options.scr" /c
    wait_for 40 find_dialog options || fail "the second dialog never appeared"
    wait_for 20 dialog_painted || fail "the second dialog shows no picture"
    xdotool mousemove $((dialog_x + 200)) $((dialog_y + 250)) click 1
    sleep 0.5
    xdotool key Escape
    wait_for 15 ended "$show_pid" || fail "Escape did not close the dialog"
    key=$(saver_key options)
    grep -Eq 'BgFullScreen +REG_DWORD +0x1' <<<"$key" || fail "Cancel changed the key: $key"
    echo "ok: Escape closes the dialog without writing"

    start_show wine "$work/options.scr" /s
    wait_for 40 not_black 5 5 || fail "the next show does not stretch the picture to the corner"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "the second show did not end"
    echo "ok: the next /s shows the picture full screen"
    ;;
  preview)
    # "/p HWND" of a window of another process: the preview is a borderless
    # child at 0,0 with the window's client size, and the program ends with
    # 0 when that window goes. Its pixels cannot be checked here: Wine 8
    # paints a child window into its top-level window's surface, which lives
    # in the process owning the top-level, so what another process draws in
    # such a child reaches no screen (on Windows it does).
    host_program="$win32/tests/wine/preview_host.exe"
    [ -f "$host_program" ] || fail "no $host_program (./build.sh win32)"
    make_show "$here/../../demo/demo.toml" "$work/demo.scr" "$engine"
    wine "$host_program" 20 >"$work/host.out" 2>/dev/null &
    pids+=($!)
    has_handle() { [ -n "$(head -1 "$work/host.out" | tr -d '\r\n')" ]; }
    wait_for 40 has_handle || fail "the test window printed no handle"
    handle=$(head -1 "$work/host.out" | tr -d '\r\n')
    start_show wine "$work/demo.scr" /p "$handle"
    has_child() { grep -q '^child' "$work/host.out"; }
    wait_for 30 has_child || fail "no child window appeared in the test window"
    child=$(grep '^child' "$work/host.out" | tr -d '\r')
    [ "$child" = "child ZembraWindow 152x112 at 0,0 visible" ] || fail "the preview is not a shown child filling the window: $child"
    running "$show_pid" || fail "the preview ended while its window was up"
    echo "ok: /p shows a borderless child at 0,0 with the window's client size"
    wait_for 40 ended "$show_pid" || fail "the preview did not end when its window went"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "the preview ended with $code"
    echo "ok: the preview ends with 0 when its window goes"
    ;;
  wav_playlist)
    # A private PulseAudio with a null sink: Wine's audio goes there, and
    # each track playing is one stream (a sink input) while it plays.
    command -v pulseaudio >/dev/null && command -v pactl >/dev/null || {
      echo "SKIP: no pulseaudio here"
      exit 77
    }
    export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse"
    export PULSE_SERVER="unix:$work/pulse/native"
    mkdir -p "$PULSE_RUNTIME_PATH"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      --load="module-null-sink sink_name=zembra" --load="module-native-protocol-unix" \
      --log-target=file:"$work/pulse/log" >/dev/null 2>&1 &
    pulse_pid=$!
    wait_for 15 pactl info >/dev/null 2>&1 || {
      echo "SKIP: pulseaudio does not start here"
      exit 77
    }
    make_show "$here/wav_playlist.toml" "$work/wav.scr" "$engine"
    start_show wine "$work/wav.scr" /s
    # The times at which the number of streams changes, for 16 seconds.
    : >"$work/timeline"
    last=-1
    end=$((SECONDS + 16))
    while [ $SECONDS -lt $end ]; do
      n=$(pactl list short sink-inputs 2>/dev/null | wc -l)
      if [ "$n" != "$last" ]; then
        echo "$(date +%s.%N) $n" >>"$work/timeline"
        last=$n
      fi
      sleep 0.1
    done
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "the show did not end"
    # Runs of playing (1) and silence (0) between changes, in seconds; the
    # first and last runs are cut by the window of observation.
    runs=$(awk 'NR > 1 { printf "%s:%.1f ", state, $1 - t } { t = $1; state = ($2 > 0) }' "$work/timeline")
    echo "playing:seconds runs: $runs"
    awk -v runs="$runs" 'BEGIN {
      n = split(runs, r, " "); plays = 0; pauses = 0
      for (i = 2; i <= n; ++i) {
        split(r[i], f, ":")
        if (f[1] == 1 && f[2] >= 2.2 && f[2] <= 4.5) ++plays
        if (f[1] == 0 && f[2] >= 1.2 && f[2] <= 3.5 && i < n) ++pauses
      }
      exit !(plays >= 2 && pauses >= 1)
    }' || fail "no two 3-second tracks with a 2-second pause between them: $runs"
    echo "ok: the WAV tracks play in turn with their pauses"
    ;;
  large_show)
    # 120 pictures of 3840 x 2160, each one solid colour of its own (so the
    # package stays small), shown at once for a short time each: every one
    # comes on screen in turn, and the engine's resident memory stays below
    # 500 MB (all decoded at once they would need 3 GB).
    watcher="$build/tests/xpixel_watch"
    [ -x "$watcher" ] || fail "no $watcher"
    # A 32-bit process gets 4 GB of address space on 64-bit Windows only
    # when its executable says it can use it.
    i686-w64-mingw32-objdump -p "$engine" | grep "large address aware" >/dev/null ||
      fail "the engine is not marked large-address-aware"
    echo "ok: the engine is marked large-address-aware"
    count=120
    mkdir -p "$work/media/big"
    # Picture n: red 10 + 2n, green 250 - 2n, blue 128.
    seq 0 $((count - 1)) | xargs -P 2 -I{} sh -c \
      'convert -size 3840x2160 "xc:rgb($((10 + 2 * {})),$((250 - 2 * {})),128)" -quality 100 "$0/big/p{}.jpg"' "$work/media"
    {
      printf '[show]\nversion = "1.0"\n\n[config]\npicture = "config.jpg"\n'
      for n in $(seq 0 $((count - 1))); do
        printf '\n[[background]]\npicture = "big/p%d.jpg"\neffect = "ShowAtOnce"\ndisplay_time = %d\n' "$n" "$large_display_ms"
      done
    } >"$work/large.toml"
    make_show "$work/large.toml" "$work/large.scr" "$engine"
    start_show wine "$work/large.scr" /s
    # The pixel in the middle of the screen, for one cycle and a bit.
    "$watcher" 400 300 $(( (count * (large_display_ms + 100)) / 1000 + 20 )) >"$work/pixels" &
    watch_pid=$!
    pids+=($watch_pid)
    # The peak resident memory of the engine's process (the Windows process
    # of large.scr), sampled while the show runs.
    peak_kb=0
    while running "$watch_pid"; do
      for p in $(pgrep -f 'large\.scr' || true); do
        kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0)
        [ "${kb:-0}" -le "$peak_kb" ] || peak_kb=$kb
      done
      # Every picture seen once: stop watching.
      seen=$(awk '{ d = $2 - $3 + 240; n = int((d + 2) / 4); if (n >= 0 && n < '"$count"' && $4 >= 120 && $4 <= 136) print n }' "$work/pixels" | sort -un | wc -l)
      [ "$seen" -lt "$count" ] || break
      sleep 0.5
    done
    kill "$watch_pid" 2>/dev/null || true
    running "$show_pid" || fail "the show ended by itself: $(tail -3 "$work/show.log")"
    # The pictures in the order they came, each once per run of equal ones.
    order=$(awk '{ d = $2 - $3 + 240; n = int((d + 2) / 4); if ($4 >= 120 && $4 <= 136 && n >= 0 && n < '"$count"') print n }' "$work/pixels" | uniq | tr '\n' ' ')
    expected=$(seq 0 $((count - 1)) | tr '\n' ' ')
    [[ " $order" == *" $expected"* ]] || fail "not every picture in turn; seen: $order"
    echo "ok: all $count pictures of 3840 x 2160 came on screen in turn"
    [ "$peak_kb" -gt 0 ] || fail "the engine's process was not found"
    [ "$peak_kb" -lt $((500 * 1024)) ] || fail "the engine's resident memory reached $((peak_kb / 1024)) MB"
    echo "ok: the engine's resident memory peaked at $((peak_kb / 1024)) MB"
    xdotool key space
    wait_for 30 ended "$show_pid" || fail "a key press did not end the show"
    no_engine_files_left
    ;;
  video_codecs)
    # The codecs every Windows ships, through the AVI device: each clip is
    # red for half a second, then green, and loops.
    command -v ffmpeg >/dev/null || fail "no ffmpeg to make the clips"
    mkdir -p "$work/media"
    "$build/tools/zembra-demo-media" "$work/media" >/dev/null
    for codec in cinepak msvideo1; do
      ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=128x96:r=10:d=0.5 -f lavfi -i color=c=lime:s=128x96:r=10:d=0.5 \
        -filter_complex concat=n=2:v=1:a=0 -c:v "$codec" "$work/media/clip.avi"
      make_show "$here/../host/video.toml" "$work/$codec.scr" "$engine"
      start_show wine "$work/$codec.scr" /s
      reddish() { p=$(pixel 400 300) && IFS=, read -r r g b <<<"$p" && [ "$r" -gt 150 ] && [ "$g" -lt 100 ]; }
      greenish() { p=$(pixel 400 300) && IFS=, read -r r g b <<<"$p" && [ "$g" -gt 150 ] && [ "$r" -lt 100 ]; }
      wait_for 40 reddish || fail "$codec: no red picture in the panel: $(pixel 400 300)"
      wait_for 10 greenish || fail "$codec: no green picture in the panel: $(pixel 400 300)"
      wait_for 10 reddish || fail "$codec: the clip does not loop"
      echo "ok: a $codec AVI clip plays and loops through the AVI device"
      xdotool key space
      wait_for 15 ended "$show_pid" || fail "$codec: the show did not end"
    done
    ;;
  unplayable_media)
    # The reports go to the debugger output, which Wine writes to its log
    # on the debugstr channel.
    make_show "$here/unplayable_media.toml" "$work/bad.scr" "$engine"
    WINEDEBUG=-all,+debugstr start_show wine "$work/bad.scr" /s
    wait_for 40 startup_shown || fail "the start-up picture never appeared"
    reported() { grep -q "music track 0 is skipped" "$work/show.log" && grep -q "video clip is skipped" "$work/show.log"; }
    wait_for 20 reported || fail "the skipped track and clip were not reported: $(tail -5 "$work/show.log")"
    # The track comes round every 100 ms: ten seconds on, the show still
    # runs, and each was reported once.
    sleep 10
    running "$show_pid" || fail "the show ended: $(tail -5 "$work/show.log")"
    [ "$(grep -c "music track 0 is skipped" "$work/show.log")" = 1 ] || fail "the track was reported more than once"
    echo "ok: the unplayable track and clip are skipped and reported once; the show goes on"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the show"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "exit code $code after a key press"
    no_engine_files_left
    ;;
  brush_resources)
    # The dissolve's brushes as a Windows program finds them in itself: the
    # bitmap resources BRUSH0 to BRUSH7 with the effect unit's rows.
    checker="$win32/tests/wine/brush_check.exe"
    [ -f "$checker" ] || fail "no $checker (./build.sh win32)"
    code=0
    out=$(wine "$checker" 2>/dev/null | tr -d '\r') || code=$?
    [ "$code" = 0 ] || fail "the brush resources do not match the unit's rows: $out"
    [ "$(grep -c ' ok$' <<<"$out")" = 8 ] || fail "not eight matching brushes: $out"
    echo "ok: BRUSH0 to BRUSH7 are 8 x 8 bitmaps with the unit's rows"
    ;;
  truncated_show)
    # The package is cut short while the show plays: each picture that no
    # longer decodes is reported once on the debugger output (Wine's
    # debugstr channel), and the show goes on.
    make_show "$here/three_pictures.toml" "$work/cut.scr" "$engine"
    WINEDEBUG=-all,+debugstr start_show wine "$work/cut.scr" /s
    wait_for 40 not_black 400 300 || fail "the first picture never appeared"
    truncate -s 630000 "$work/cut.scr"
    all_reported() { for n in 0 1 2; do grep -q "The background picture $n cannot be decoded" "$work/show.log" || return 1; done; }
    wait_for 30 all_reported || fail "the pictures that no longer decode were not reported: $(tail -5 "$work/show.log")"
    # The cycle comes round every second or so: ten seconds on, the show
    # still runs and each picture was reported once.
    sleep 10
    running "$show_pid" || fail "the show ended: $(tail -5 "$work/show.log")"
    for n in 0 1 2; do
      [ "$(grep -c "The background picture $n cannot be decoded" "$work/show.log")" = 1 ] ||
        fail "picture $n was reported more than once"
    done
    echo "ok: $(grep -m1 -o "The background picture [0-9] cannot be decoded[^\\]*" "$work/show.log")"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the show"
    no_engine_files_left
    ;;
  stale_temp_dirs)
    # A show killed while it plays leaves its temporary directory (its lock
    # file beside it); the next start removes both, while a living show's
    # directory stays.
    make_show "$here/../../demo/demo.toml" "$work/demo.scr" "$engine"
    temp_dirs() { find "$wine_temp" -maxdepth 1 -name 'zembra-*' ! -name '*.lock' -type d; }
    has_temp_dir() { [ -n "$(temp_dirs)" ] && [ -n "$(find "$wine_temp" -maxdepth 1 -name 'zembra-*.lock')" ]; }
    start_show wine "$work/demo.scr" /s
    wait_for 40 has_temp_dir || fail "the show made no temporary directory with a lock file"
    killed=$(temp_dirs)
    kill -KILL "$show_pid"
    wait_for 15 ended "$show_pid" || fail "the show did not end on SIGKILL"
    WINEPREFIX="$work/prefix" wineserver -w
    [ -d "$killed" ] && [ -f "$killed.lock" ] || fail "the killed show left nothing to remove"
    echo "ok: a killed show leaves $(basename "$killed") and its lock file"
    start_show wine "$work/demo.scr" /s
    gone() { [ ! -e "$killed" ] && [ ! -e "$killed.lock" ]; }
    wait_for 40 gone || fail "the next start did not remove $killed"
    wait_for 40 has_temp_dir || fail "the second show made no temporary directory"
    living=$(temp_dirs)
    # A start while that show plays leaves the living show's directory.
    timeout 30 wine "$work/demo.scr" /s >/dev/null 2>&1 || true
    [ "$(temp_dirs)" = "$living" ] || fail "a start removed a living show's directory"
    echo "ok: the next start removes it, and leaves a living show's $(basename "$living")"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the show"
    no_engine_files_left
    ;;
  blend_bytes)
    # The blended effects and the pan-zoom draw the same bytes on Windows as
    # on Linux: the two builds of one program print the same digests.
    checker="$win32/tests/wine/blend_bytes.exe"
    [ -f "$checker" ] || fail "no $checker (./build.sh win32)"
    windows=$(wine "$checker" 2>/dev/null | tr -d '\r') || fail "blend_bytes.exe failed: $windows"
    linux=$("$build/tests/blend_bytes") || fail "blend_bytes failed"
    [ "$(grep -c '^effect ' <<<"$linux")" = 46 ] || fail "not 46 effect lines: $linux"
    [ "$windows" = "$linux" ] || fail "Windows and Linux differ: $(diff <(echo "$windows") <(echo "$linux") | head -5)"
    echo "ok: the blended effects' and the pan-zoom's bytes are the same under Wine"
    ;;
  clock)
    # The Windows engine reads, scales and blends the caption and the
    # clock's glyphs: green in their corners of the 800 x 600 screen.
    make_show "$here/clock.toml" "$work/clock.scr" "$engine"
    start_show wine "$work/clock.scr" /s
    green_in() {  # green_in W H X Y: some pure green in that part of the screen
      import -window root "$work/shot.png" 2>/dev/null || return 1
      local share
      share=$(convert "$work/shot.png" -crop "$1x$2+$3+$4" +repage -fx 'g>0.7 && r<0.3 && b<0.3' \
              -format '%[fx:mean]' info:) || return 1
      awk -v s="$share" 'BEGIN { exit !(s > 0.02) }'
    }
    wait_for 40 green_in 300 120 0 0 || fail "no clock in the top-left corner"
    green_in 400 120 400 480 || fail "no caption in the bottom-right corner"
    ! green_in 400 300 200 150 || fail "green outside the corners"
    echo "ok: the clock and the caption stand in their corners"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key press did not end the show"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "exit code $code after a key press"
    no_engine_files_left
    ;;
  text_blend)
    # The captions' and the clock's pixels: the Windows build computes the
    # same bytes as the Linux one.
    checker="$win32/tests/wine/text_blend_check.exe"
    [ -f "$checker" ] || fail "no $checker (./build.sh win32)"
    windows=$(wine "$checker" 2>/dev/null | tr -d '\r') || fail "the Windows check did not run"
    linux=$("$build/tests/wine_text_blend_check") || fail "the Linux check did not run"
    [ "$(wc -l <<<"$linux")" = 14 ] || fail "not 14 cases: $linux"
    [ "$windows" = "$linux" ] || fail "Windows and Linux differ: $(diff <(echo "$windows") <(echo "$linux") | head -5)"
    echo "ok: the same scaled masks, blends and clocks on Windows and Linux"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
