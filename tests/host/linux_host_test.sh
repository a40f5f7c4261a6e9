#!/usr/bin/env bash
# The engine on the Linux host, under its own Xvfb.
#   linux_host_test.sh CASE BUILD_DIR XWINDOW_HELPER
# Each case prints what it checks and exits 0 when all holds. Waiting is by
# polling the screen or the process with a deadline, never a fixed sleep
# that a slow machine could outrun.
set -euo pipefail
case_name=$1
build=$2
xwindow=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

case "$case_name" in
  show_and_key)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the start-up picture never appeared"
    echo "ok: /s shows the start-up picture full screen"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key press did not end the show"
    code=$(exit_code_of "$show_pid")
    [ "$code" = 0 ] || fail "exit code $code after a key press"
    no_temp_files_left
    echo "ok: a key ends the show with 0 and no temporary file is left"
    ;;
  mouse_threshold)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    xdotool mousemove 400 300
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the show did not start"
    # No screen-saver settings at all: the threshold is 10 pixels.
    xdotool mousemove 405 303
    ! wait_for 2 ended "$show_pid" || fail "a 6-pixel move ended the show"
    echo "ok: a move below the threshold leaves the show on"
    xdotool mousemove 500 400
    wait_for 10 ended "$show_pid" || fail "a 141-pixel move did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    echo "ok: a move beyond the threshold ends it"
    ;;
  second_instance)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the first show did not start"
    first=$show_pid
    code=0
    timeout 10 "$work/demo.scr" /s >/dev/null 2>&1 || code=$?
    [ "$code" = 0 ] || fail "the second /s ended with $code"
    running "$first" || fail "the first show ended"
    echo "ok: a second /s returns 0 at once and the first show goes on"
    xdotool key space
    wait_for 10 ended "$first" || fail "the first show did not end on a key"
    ;;
  window_id)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    "$xwindow" 320 240 >"$work/window" &
    pids+=($!)
    wait_for 10 test -s "$work/window" || fail "no test window"
    id=$(cat "$work/window")
    # The foreign window is white before the show draws into it.
    wait_for 10 not_black 100 100 || fail "the test window did not appear"
    start_show "$work/demo.scr" --window-id "$id"
    drawn() { local p; p=$(pixel 20 20) && [ "$p" != "255,255,255" ]; }
    wait_for 20 drawn || fail "the show did not draw into the window"
    # Input is the owner's business: a key does not end it.
    xdotool key space
    ! wait_for 2 ended "$show_pid" || fail "a key ended a show in a foreign window"
    kill -TERM "$show_pid"
    wait_for 10 ended "$show_pid" || fail "SIGTERM did not end it"
    no_temp_files_left
    echo "ok: --window-id draws into a foreign window, ignores keys and ends on SIGTERM"
    ;;
  sigterm)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the show did not start"
    kill -TERM "$show_pid"
    wait_for 10 ended "$show_pid" || fail "SIGTERM did not end the show"
    no_temp_files_left
    echo "ok: SIGTERM ends a show cleanly"
    ;;
  photo_folder)
    # zembra-pack build FOLDER: 300 photos of mixed shapes and two tracks
    # (the demo's MIDI tune and wave chime) played by the real engine.
    mkdir -p "$work/photos"
    convert -size 800x600 xc:'rgb(200,40,40)' "$work/wide.jpg"
    convert -size 450x600 xc:'rgb(40,200,40)' "$work/tall.jpg"
    convert -size 227x149 xc:'rgb(40,40,200)' "$work/stamp.jpg"
    for i in $(seq -w 0 299); do
      case $((10#$i % 3)) in 0) src=wide ;; 1) src=tall ;; *) src=stamp ;; esac
      cp "$work/$src.jpg" "$work/photos/img_$i.jpg"
    done
    mkdir -p "$work/media"
    "$build/tools/zembra-demo-media" "$work/media" >/dev/null
    cp "$work/media/tune.mid" "$work/photos/one.mid"
    cp "$work/media/chime.wav" "$work/photos/two.wav"
    "$build/tools/zembra-pack" build "$work/photos" -o "$work/photos.scr" --engine "$build/src/engine/engine" \
      --display-time 300 --transition-time 200 --pan-zoom none >/dev/null || fail "the folder did not pack"
    chmod +x "$work/photos.scr"
    start_show "$work/photos.scr" /s
    # The start-up picture is the first photo, fitted: red across the middle
    # of the 800 x 600 screen, up to its edges (4:3 on 4:3).
    # Within a few levels of the colours the JPEGs were made of.
    near() { [[ "$1" =~ ^([0-9]+),([0-9]+),([0-9]+)$ ]] &&
             (( ${BASH_REMATCH[1]} - $2 < 12 && $2 - ${BASH_REMATCH[1]} < 12 &&
                ${BASH_REMATCH[2]} - $3 < 12 && $3 - ${BASH_REMATCH[2]} < 12 &&
                ${BASH_REMATCH[3]} - $4 < 12 && $4 - ${BASH_REMATCH[3]} < 12 )); }
    red() { local p; p=$(pixel "$1" "$2") && near "$p" 200 40 40; }
    wait_for 20 red 400 300 || fail "the fitted start-up picture never appeared"
    red 3 300 || fail "the start-up picture does not reach the screen's edge"
    echo "ok: the first photo fills the screen as the start-up picture"
    # The tall photo, fitted with black around it: 450 x 600 on 800 x 600.
    # Both points come from one screenshot: a photo stands for 300 ms only.
    tall() {
      local p q
      p=$(pixel 400 300) && near "$p" 40 200 40 && q=$(pixel_in_shot 50 300) && [ "$q" = "0,0,0" ]
    }
    wait_for 30 tall ||
      fail "the slideshow never showed the tall photo centred on black (now $(pixel 400 300) in the middle, $(pixel_in_shot 50 300) at the left)"
    echo "ok: the slideshow goes on through the photos, fitted"
    running "$show_pid" || fail "the show ended: $(cat "$work/show.log")"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "a key did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code: $(cat "$work/show.log")"
    no_temp_files_left
    echo "ok: a key ends the folder show with 0 and no temporary file is left"
    ;;
  disk_audio)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the show did not start"
    # Music starts with the slideshow, after the start-up picture.
    wait_for 30 test -s "$work/audio.raw" || fail "no audio written"
    sound_heard() {
      python3 - "$work/audio.raw" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
n = len(data) // 2
peak = max((abs(v) for v in struct.unpack('<%dh' % n, data[:n * 2])), default=0)
sys.exit(0 if peak > 1000 else 1)
PY
    }
    wait_for 30 sound_heard || fail "the MIDI track wrote only silence"
    echo "ok: the MIDI track plays through FluidSynth (not silence)"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    ;;
  disk_audio_playlist)
    make_show "$here/playlist.toml" "$work/playlist.scr"
    # Written at the pace of real playing (the driver's default delay).
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
    start_show "$work/playlist.scr" /s
    # 44100 frames of 4 bytes a second: 6 s of sound and silence.
    six_seconds() { [ "$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)" -ge 1058400 ]; }
    wait_for 30 six_seconds || fail "the audio file did not reach 6 s"
    python3 - "$work/audio.raw" <<'PY' || fail "the second track did not follow the first after its pause"
import struct, sys
data = open(sys.argv[1], 'rb').read()[:1058400]
samples = struct.unpack('<%dh' % (len(data) // 2), data)
window = 4410  # 50 ms of stereo samples
loud = [max(abs(v) for v in samples[i:i + window]) > 300 for i in range(0, len(samples) - window, window)]
first = loud.index(True)                       # the first track starts
gap_start = loud.index(False, first)           # its chime has died away
second = loud.index(True, gap_start)           # the next track starts
gap = (second - gap_start) * 0.05
print("first track at %.2f s, silence from %.2f s for %.2f s" % (first * 0.05, gap_start * 0.05, gap))
# The pause is 1 s x 1000 + 100 ms; the chime's tail counts as silence too.
sys.exit(0 if 1.1 <= gap <= 2.6 else 1)
PY
    echo "ok: the second track follows the first after its pause"
    # The mixer reads each track where it lies in the show's file.
    tracks=$(find "$TMPDIR" -name 'track.*' | head -3)
    [ -z "$tracks" ] || fail "a track was written out: $tracks"
    echo "ok: the tracks play from the show's file, none is written out"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    ;;
  people_media)
    # The media are made here: pictures with ImageMagick and libvips, sound
    # and the clip with ffmpeg.
    mkdir -p "$work/media"
    "$build/tools/zembra-demo-media" "$work/media" >/dev/null
    m="$work/media"
    convert -size 100x100 xc:red xc:blue +append "$m/holiday.png"
    vips copy "$m/holiday.png" "$m/beach.webp"
    # Upright it is 100 x 200, red left, blue right; stored on its side.
    convert -size 50x200 xc:red xc:blue +append -rotate 270 "$m/side.jpg"
    # EXIF orientation 6 ("turn 90 degrees clockwise to show"), written as
    # a camera writes it: an APP1 segment right after the start marker.
    python3 - "$m/side.jpg" "$m/portrait.jpg" <<'PY'
import struct, sys
jpeg = open(sys.argv[1], 'rb').read()
tiff = b'II*\x00' + struct.pack('<I', 8) + struct.pack('<H', 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('<I', 0)
app1 = b'Exif\x00\x00' + tiff
open(sys.argv[2], 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + jpeg[2:])
PY
    for f in a.mp3 b.ogg c.flac; do
      ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=1.5 "$m/$f"
    done
    ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=32x24:r=10:d=0.5 -f lavfi -i color=c=lime:s=32x24:r=10:d=0.5 \
      -filter_complex concat=n=2:v=1:a=0 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$m/clip.mp4"
    make_show "$here/people_media.toml" "$work/people.scr"
    "$build/tools/zembra-pack" inspect "$work/people.scr" >"$work/inspect.txt" || fail "inspect found problems: $(tail -5 "$work/inspect.txt")"
    echo "ok: the show packs and passes inspect"
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
    start_show "$work/people.scr" /s
    # 800 x 600: a 200 x 100 picture spans 300..500 x 250..350, the upright
    # portrait 350..450 x 200..400.
    # near X Y R G B: the pixel is within 40 levels of R,G,B (JPEG colours).
    near() {
      local p r g b
      p=$(pixel "$1" "$2") || return 1
      IFS=, read -r r g b <<<"$p"
      [ $((r - $3)) -le 40 ] && [ $(($3 - r)) -le 40 ] && [ $((g - $4)) -le 40 ] && [ $(($4 - g)) -le 40 ] &&
        [ $((b - $5)) -le 40 ] && [ $(($5 - b)) -le 40 ]
    }
    landscape() { near 305 255 255 0 0 && near 495 345 0 0 255 && is_black 305 205; }
    # Above and below the landscape pictures: only the upright portrait
    # reaches there (the slideshow keeps the old frame around a picture).
    portrait() { near 355 205 255 0 0 && near 355 395 255 0 0 && near 445 205 0 0 255 && near 445 395 0 0 255; }
    wait_for 20 landscape || fail "the PNG picture is not shown upright"
    wait_for 20 portrait || fail "the portrait JPEG is not shown upright"
    echo "ok: the pictures are shown upright"
    # The panel: 400 - 32 - 360 = 8, 300 - 24 - 260 = 16.
    red_clip() { near 20 30 255 0 0; }
    green_clip() { near 20 30 0 255 0; }
    wait_for 10 red_clip || fail "the clip shows no red picture: $(pixel 20 30)"
    wait_for 10 green_clip || fail "the clip shows no green picture: $(pixel 20 30)"
    wait_for 10 red_clip || fail "the clip does not loop"
    echo "ok: the MP4 clip plays and loops in its panel"
    # 44100 frames of 4 bytes a second: 9 s of sound and silence.
    nine_seconds() { [ "$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)" -ge 1587600 ]; }
    wait_for 40 nine_seconds || fail "the audio file did not reach 9 s"
    python3 - "$work/audio.raw" <<'PY' || fail "the three tracks were not each heard for 1.5 s"
import struct, sys
data = open(sys.argv[1], 'rb').read()[:1587600]
samples = struct.unpack('<%dh' % (len(data) // 2), data)
window = 4410  # 50 ms of stereo samples
loud = [max(abs(v) for v in samples[i:i + window]) > 300 for i in range(0, len(samples) - window, window)]
runs, state, start = [], loud[0], 0
for i, value in enumerate(loud + [not loud[-1]]):
    if value != state:
        runs.append((state, (i - start) * 0.05))
        state, start = value, i
print("runs (sound, seconds):", ["%s %.2f" % r for r in runs])
heard = [length for sound, length in runs[:-1] if sound]
sys.exit(0 if len(heard) >= 3 and all(1.3 <= t <= 1.7 for t in heard[:3]) else 1)
PY
    echo "ok: the MP3, Ogg and FLAC tracks are each heard for their 1.5 s"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    ;;
  opus_module)
    mkdir -p "$work/media"
    "$build/tools/zembra-demo-media" "$work/media" >/dev/null
    ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=1.5 -c:a libopus "$work/media/a.opus"
    # A four-channel ProTracker module: one square-wave sample played once
    # at row 0 of its one pattern.
    python3 - "$work/media/b.mod" <<'PY'
import struct, sys
head = b'zembra'.ljust(20, b'\0') + b'square'.ljust(22, b'\0') + struct.pack('>HBBHH', 64, 0, 64, 0, 64)
for _ in range(30):
    head += bytes(22) + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
head += bytes([1, 127]) + bytes(128) + b'M.K.'
pattern = bytearray(1024)
pattern[0:4] = bytes([428 >> 8, 428 & 0xFF, 0x10, 0])
open(sys.argv[1], 'wb').write(head + bytes(pattern) + bytes([0x40] * 64 + [0xC0] * 64))
PY
    make_show "$here/opus_module.toml" "$work/music.scr"
    # Written at the pace of real playing (the driver's default delay).
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
    start_show "$work/music.scr" /s
    # 1.5 s, a pause of 1.1 s, 7.68 s: 10.8 s of 44100 frames of 4 bytes.
    enough() { [ "$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)" -ge 1905120 ]; }
    wait_for 40 enough || fail "the audio file did not reach 10.8 s"
    python3 - "$work/audio.raw" <<'PY' || fail "the Opus track and the module were not heard for their lengths"
import struct, sys
data = open(sys.argv[1], 'rb').read()[:1905120]
samples = struct.unpack('<%dh' % (len(data) // 2), data)
window = 4410
loud = [max(abs(v) for v in samples[i:i + window]) > 300 for i in range(0, len(samples) - window, window)]
runs, state, start = [], loud[0], 0
for i, value in enumerate(loud + [not loud[-1]]):
    if value != state:
        runs.append((state, (i - start) * 0.05))
        state, start = value, i
# The module's sound runs to the end of the window (or just before it).
heard = [length for sound, length in runs if sound][:2]
print("sounds heard (seconds):", heard)
sys.exit(0 if len(heard) == 2 and 1.3 <= heard[0] <= 1.7 and 7.2 <= heard[1] <= 8.0 else 1)
PY
    echo "ok: an Opus track and a tracker module play through the mixer for their lengths"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    ;;
  unplayable_media)
    make_show "$here/unplayable_media.toml" "$work/bad.scr"
    start_show "$work/bad.scr" /s
    wait_for 20 startup_shown || fail "the start-up picture never appeared"
    reported() { grep -q "music track 0 is skipped" "$work/show.log" && grep -q "video clip is skipped" "$work/show.log"; }
    wait_for 20 reported || fail "the skipped track and clip were not reported: $(tail -5 "$work/show.log")"
    # The track comes round every 100 ms; five seconds on the show runs.
    sleep 5
    running "$show_pid" || fail "the show ended: $(tail -5 "$work/show.log")"
    [ "$(grep -c "is skipped" "$work/show.log")" = 2 ] || fail "not reported once each: $(cat "$work/show.log")"
    echo "ok: the unplayable track and clip are skipped and reported once; the show goes on"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    no_temp_files_left
    ;;
  no_audio)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    SDL_AUDIODRIVER=none-such start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the show did not start"
    wait_for 30 grep -q "no audio device" "$work/show.log" || fail "the missing device was not reported"
    running "$show_pid" || fail "the show ended without an audio device"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    [ "$(grep -c "no audio device" "$work/show.log")" = 1 ] || fail "the missing device was reported more than once"
    echo "ok: with no audio device the show runs silently, reported once"
    ;;
  video_panel)
    make_show "$here/video.toml" "$work/video.scr"
    start_show "$work/video.scr" /s
    # The panel is 128 x 96 in the middle: 336,252 to 464,348.
    wait_for 20 not_black 340 256 || fail "no video picture in the panel"
    first=$(pixel 340 256)
    is_black 100 100 || fail "the video spilled outside its panel"
    changed() { [ "$(pixel 340 256)" != "$first" ]; }
    wait_for 10 changed || fail "the video picture does not move on"
    echo "ok: the clip plays in its panel rectangle"
    xdotool key space
    wait_for 10 ended "$show_pid" || fail "the show did not end"
    no_temp_files_left
    ;;
  preview)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    "$xwindow" 152 112 >"$work/window" &
    helper=$!
    pids+=($helper)
    wait_for 10 test -s "$work/window" || fail "no test window"
    id=$(cat "$work/window")
    wait_for 10 not_black 12 12 || fail "the test window did not appear"
    start_show "$work/demo.scr" /p "$id"
    # The window (at 10,10) turns the desktop colour with the icon in the middle.
    preview_drawn() { local p; p=$(pixel 14 14) && [ "$p" != "255,255,255" ]; }
    wait_for 20 preview_drawn || fail "the preview did not fill the window"
    edge=$(pixel 14 14)
    middle=$(pixel 86 66)
    [ "$middle" != "$edge" ] || fail "no icon in the middle of the preview"
    echo "ok: the preview fills the window with the desktop colour and the icon"
    kill "$helper"
    wait_for 10 ended "$show_pid" || fail "the preview did not end with its window"
    ;;
  config_dialog)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    # The dialog writes where its controls lie: the form's positions scaled
    # to the font in use.
    export ZEMBRA_DIALOG_LAYOUT="$work/layout"
    start_show "$work/demo.scr" /c
    dialog_up() { xdotool search --onlyvisible --name '^demo$' >"$work/dialog" 2>/dev/null; }
    wait_for 20 dialog_up || fail "no dialog titled with the saver name"
    wid=$(head -1 "$work/dialog")
    laid_out() { grep -q '^Speed ' "$work/layout" 2>/dev/null; }
    wait_for 10 laid_out || fail "the dialog wrote no layout"
    read -r _ cw ch sx sy < <(grep '^client ' "$work/layout")
    expected_w=$(awk -v s="$sx" 'BEGIN { printf "%d", 373 * s + 0.5 }')
    expected_h=$(awk -v s="$sy" 'BEGIN { printf "%d", 425 * s + 0.5 }')
    [ "$cw" = "$expected_w" ] && [ "$ch" = "$expected_h" ] || fail "client ${cw}x${ch} is not 373x425 scaled by $sx, $sy"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$cw" ] && [ "$HEIGHT" = "$ch" ] || fail "dialog is ${WIDTH}x${HEIGHT}, not ${cw}x${ch}"
    # Where a control lies: "x y w h" in the client area.
    rect() { awk -v n="$1" '$1 == n { print $4, $5, $6, $7 }' "$work/layout"; }
    # The dialog's face colour, and the configuration picture on the
    # Information page.
    read -r bx by bw bh < <(rect BitmapPanel)
    drawn() { local p; p=$(pixel $((X + cw - 60)) $((Y + ch - 15))) && [ "$p" != "0,0,0" ]; }
    wait_for 10 drawn || fail "the dialog was not drawn"
    picture=$(pixel $((X + bx + bw / 2)) $((Y + by + bh / 2)))
    face=$(pixel $((X + 5)) $((Y + ch - 10)))
    [ "$picture" != "$face" ] || fail "no configuration picture"
    cp "$work/shot.png" "$build/config_dialog.png" 2>/dev/null || true
    # The video's speed bar: a click near its right end moves the slider
    # there.
    # X delivers the two clicks in order, so the bar has moved before OK.
    read -r sx0 sy0 sw sh < <(rect Speed)
    read -r ox oy ow oh < <(rect BtnOk)
    xdotool mousemove --window "$wid" $((sx0 + sw - 11)) $((sy0 + sh / 2 - 2)) click 1
    xdotool mousemove --window "$wid" $((ox + ow / 2)) $((oy + oh / 2)) click 1
    wait_for 10 ended "$show_pid" || fail "OK did not close the dialog"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    registry="$XDG_CONFIG_HOME/zembra/registry.ini"
    [ -f "$registry" ] || fail "no registry file"
    value=$(sed -n '/^\[Software\\ScreenSaver\\demo\]/,/^\[/p' "$registry" | sed -n 's/^Option8Logo0=dword:\([0-9a-fA-F]*\)$/\1/p')
    [ -n "$value" ] || fail "no Option8Logo0 under the saver's key: $(cat "$registry")"
    speed=$((16#$value))
    [ "$speed" -gt 800 ] || fail "the moved speed bar gave $speed"
    grep -q '^AudioMute=dword:' "$registry" || fail "no AudioMute"
    grep -q '^Mouse Threshold=dword:' "$registry" || fail "the general settings were not saved"
    no_temp_files_left
    echo "ok: /c opens the GTK dialog; a moved track bar and OK write the saver's key ($speed)"
    ;;
  config_during_show)
    make_show "$here/../../demo/demo.toml" "$work/demo.scr"
    start_show "$work/demo.scr" /s
    wait_for 20 startup_shown || fail "the show did not start"
    saver_pid=$show_pid
    start_show "$work/demo.scr" /c
    # The show's window has the same name: take the dialog process's own,
    # or a show that ends meanwhile takes its window with it.
    dialog_up() { xdotool search --all --onlyvisible --pid "$show_pid" --name '^demo$' >"$work/dialog" 2>/dev/null; }
    wait_for 20 dialog_up || fail "no dialog while the show runs"
    wid=$(head -1 "$work/dialog")
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    # The key's press closes the dialog, whose window may be gone before
    # its release is sent (xdotool then reports BadWindow): what counts is
    # that the dialog ends.
    xdotool key --window "$wid" Escape 2>/dev/null || true
    wait_for 10 ended "$show_pid" || fail "Escape did not close the dialog"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code of the dialog"
    [ ! -f "$XDG_CONFIG_HOME/zembra/registry.ini" ] || ! grep -q 'ScreenSaver\\demo' "$XDG_CONFIG_HOME/zembra/registry.ini" ||
      fail "Escape wrote the saver's key"
    # The dialog took the activation from the show's window, which ends a
    # show by its own rules; either way it ends cleanly.
    xdotool key space 2>/dev/null || true
    wait_for 10 ended "$saver_pid" || fail "the show did not end"
    [ "$(exit_code_of "$saver_pid")" = 0 ] || fail "bad exit code of the show"
    no_temp_files_left
    echo "ok: the dialog runs while a show runs; Escape closes it writing nothing"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
