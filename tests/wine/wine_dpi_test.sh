#!/usr/bin/env bash
# The Windows engine under Wine at 96 and 144 DPI (the user's LogPixels),
# on its own Xvfb and in a fresh 32-bit Wine prefix.
#   wine_dpi_test.sh CASE BUILD_DIR WIN32_BUILD_DIR
#   manifest      the executable declares per-monitor DPI awareness
#   saver_pixels  at 144 DPI the saver covers the whole screen and a
#                 200 x 150 picture is 200 x 150 pixels on it
#   dialog        the dialog at 144 DPI is the 96 DPI layout scaled by 1.5
#                 (within 2 pixels per control), its texts drawn 1.5 times
#                 as wide and none wider than its control
set -euo pipefail
case_name=$1
build=$2
win32=$3
here=$(cd "$(dirname "$0")" && pwd)
before_cleanup() { WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; }

engine="$win32/src/engine/engine.exe"
[ -f "$engine" ] || { echo "FAIL: no Windows engine at $engine (./build.sh win32)" >&2; exit 1; }
if [ "$case_name" = manifest ]; then
  # The manifest is resource 1 of type 24, stored as its text.
  for word in '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
              '>PerMonitorV2, PerMonitor</dpiAwareness>'; do
    grep -qF "$word" "$engine" || { echo "FAIL: the manifest lacks $word" >&2; exit 1; }
  done
  headers=$(i686-w64-mingw32-objdump -p "$engine" 2>/dev/null || true)
  grep -q 'Resource Directory \[.rsrc\]' <<<"$headers" || { echo "FAIL: no resource directory" >&2; exit 1; }
  echo "ok: the engine's manifest declares PerMonitorV2 with the dpiAware fallback"
  exit 0
fi

# Room for the dialog at 150 %.
export XVFB_SCREEN=1200x900x24
# shellcheck source=../host/x11_test_lib.sh
. "$here/../host/x11_test_lib.sh"

export WINEARCH=win32 WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}

case "$case_name" in
  saver_pixels)
    make_show "$here/options.toml" "$work/options.scr" "$engine"
    convert -size 200x150 xc:'#e02020' -quality 95 "$work/media/red.jpg"
    cat >"$work/red.toml" <<'TOML'
[show]
version = "1.0"

[config]
picture = "config.jpg"

[[background]]
picture = "red.jpg"
effect = "ShowAtOnce"
display_time = 5000
TOML
    make_show "$work/red.toml" "$work/red.scr" "$engine"
    set_dpi 144
    # The desktop is white, so that what the saver leaves uncovered shows.
    xsetroot -solid white
    start_show wine "$work/red.scr" /s
    # Red, not the white desktop (which has as much red).
    red_shown() {
      local r g b
      IFS=, read -r r g b <<<"$(pixel 600 450)" && [ "${r:-0}" -gt 150 ] && [ "${g:-255}" -lt 100 ] && [ "${b:-255}" -lt 100 ]
    }
    wait_for 40 red_shown || fail "the picture never appeared in the middle of the screen"
    is_black 1 1 && is_black 1198 898 || fail "the saver does not cover the whole screen"
    # What is not black: the picture alone, at its own size.
    size=$(convert "$work/shot.png" -bordercolor black -border 1 -fuzz 25% -trim -format '%w %h %X %Y' info:)
    read -r w h x y <<<"$size"
    cp "$work/shot.png" "$build/wine_saver_144dpi.png" 2>/dev/null || true
    [ "$w" = 200 ] && [ "$h" = 150 ] || fail "the 200 x 150 picture is ${w} x ${h} on the screen"
    echo "ok: at 144 DPI the saver covers all 1200 x 900 pixels and a 200 x 150 picture is ${w} x ${h} at $x,$y"
    xdotool key space
    wait_for 15 ended "$show_pid" || fail "a key did not end the show"
    [ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
    ;;
  dialog)
    make_show "$here/options.toml" "$work/options.scr" "$engine"
    layout="$win32/tests/wine/dialog_layout.exe"
    [ -f "$layout" ] || fail "no $layout (./build.sh win32)"
    for dpi in 96 144; do
      set_dpi "$dpi"
      start_show wine "$work/options.scr" /c
      wine "$layout" options 40 2>/dev/null | tr -d '\r' >"$work/layout$dpi" || fail "no dialog at $dpi DPI"
      grep -q "^dpi $dpi\$" "$work/layout$dpi" || fail "the screen is not at $dpi DPI: $(head -1 "$work/layout$dpi")"
      import -window root "$work/dialog$dpi.png"
      cp "$work/dialog$dpi.png" "$build/wine_dialog_${dpi}dpi.png" 2>/dev/null || true
      read -r _ ox oy < <(grep '^origin ' "$work/layout$dpi")
      # The room each text takes on the screen: its control's rectangle
      # cropped and trimmed of the face colour.
      : >"$work/ink$dpi"
      while read -r id parent cls left top width height needw needh text; do
        # A label's text alone; a button's border would be taken for ink.
        [ -n "$text" ] && [ "$cls" = Static ] || continue
        ink=$(convert "$work/dialog$dpi.png" -crop "${width}x${height}+$((ox + left))+$((oy + top))" +repage \
          -bordercolor "$(convert "$work/dialog$dpi.png" -format "%[pixel:p{$((ox + 1)),$((oy + 1))}]" info:)" \
          -border 1 -fuzz 15% -trim -format '%w' info: 2>/dev/null || echo 0)
        echo "$id $ink" >>"$work/ink$dpi"
      done < <(grep -E '^[0-9]+ ' "$work/layout$dpi")
      wid=$(xdotool search --name '^options$' 2>/dev/null | head -1)
      xdotool key --window "$wid" Escape 2>/dev/null || true
      wait_for 15 ended "$show_pid" || { xdotool key Escape; wait_for 15 ended "$show_pid" || fail "Escape did not close the dialog at $dpi DPI"; }
    done
    echo "--- 96 DPI"; cat "$work/layout96"; echo "--- 144 DPI"; cat "$work/layout144"
    # Every control where 1.5 times its 96 DPI rectangle in its parent is,
    # within 2 pixels. A page of the tab control lies where the system's
    # tab control puts it below its tabs: only inside it. A label without
    # text takes no room.
    awk 'FNR == 1 { ++file }
         $1 == "client" { cw[file] = $2; ch[file] = $3 }
         $1 ~ /^[0-9]+$/ { i = $1; c[file, i] = $3; p[file, i] = $2; l[file, i] = $4; t[file, i] = $5; w[file, i] = $6; h[file, i] = $7
                           text[i] = $10; n[file]++ }
         function off(a, b) { d = a - 1.5 * b; return d < -2 || d > 2 }
         END {
           if (off(cw[2], cw[1]) || off(ch[2], ch[1])) { print "client " cw[2] "x" ch[2] " is not 1.5 x " cw[1] "x" ch[1]; bad = 1 }
           if (n[1] != n[2]) { print n[2] " controls at 144 DPI, " n[1] " at 96"; bad = 1 }
           for (i = 1; i <= n[2]; ++i) {
             if (c[1, i] != c[2, i] || p[1, i] != p[2, i]) { print "control " i " (" c[2, i] ") has no counterpart at 96 DPI"; bad = 1; continue }
             if (h[2, i] == 0 && h[1, i] == 0) continue
             q = p[2, i]
             if (c[2, q] == "SysTabControl32") {
               if (l[2, i] < l[2, q] || t[2, i] < t[2, q] || l[2, i] + w[2, i] > l[2, q] + w[2, q] || t[2, i] + h[2, i] > t[2, q] + h[2, q]) {
                 print "page " i " lies outside its tab control"; bad = 1 }
               continue
             }
             pl1 = q ? l[1, q] : 0; pt1 = q ? t[1, q] : 0; pl2 = q ? l[2, q] : 0; pt2 = q ? t[2, q] : 0
             if (off(l[2, i] - pl2, l[1, i] - pl1) || off(t[2, i] - pt2, t[1, i] - pt1) || off(w[2, i], w[1, i]) || off(h[2, i], h[1, i])) {
               print "control " i " " c[2, i] " \"" text[i] "\" at " l[2, i] - pl2 "," t[2, i] - pt2 " " w[2, i] "x" h[2, i] \
                     " is not 1.5 x " l[1, i] - pl1 "," t[1, i] - pt1 " " w[1, i] "x" h[1, i]; bad = 1 }
           }
           exit bad }' \
      "$work/layout96" "$work/layout144" || fail "the 144 DPI layout is not the 96 DPI one scaled by 1.5"
    echo "ok: at 144 DPI every control lies at 1.5 times its 96 DPI rectangle, within 2 pixels"
    # No text needs more room than its control has, at either DPI.
    for dpi in 96 144; do
      awk '$1 ~ /^[0-9]+$/ && $8 > 0 && ($8 > $6 || $9 > $7) { print "\"" substr($0, index($0, $10)) "\" needs " $8 "x" $9 " in " $6 "x" $7; bad = 1 } END { exit bad }' \
        "$work/layout$dpi" || fail "a text is cut at $dpi DPI"
    done
    # The labels are drawn in the scaled font: 1.5 times as wide on the
    # screen.
    awk 'FNR == NR { ink[$1] = $2; next }
         { printf "text of control %s: %s pixels wide at 96 DPI, %s at 144\n", $1, ink[$1], $2
           if (ink[$1] < 4) next; r = $2 / ink[$1]; if (r < 1.3 || r > 1.7) { print "text of control " $1 " is " $2 " pixels wide at 144 DPI, " ink[$1] " at 96"; bad = 1 } }
         END { exit bad }' "$work/ink96" "$work/ink144" || fail "the texts are not drawn 1.5 times as large"
    echo "ok: every text fits its control, and at 144 DPI is drawn 1.5 times as wide"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
