#!/usr/bin/env bash
# The GTK dialog's layout at one GDK_SCALE, both pages, from the layout the
# dialog writes (ZEMBRA_DIALOG_LAYOUT) and a screenshot.
#   dialog_layout_test.sh SCALE BUILD_DIR
set -euo pipefail
scale=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
export XVFB_SCREEN=1200x1000x24
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"
export GDK_SCALE=$scale ZEMBRA_DIALOG_LAYOUT="$work/layout"

make_show "$here/../../demo/demo.toml" "$work/demo.scr"
start_show "$work/demo.scr" /c
dialog_up() { xdotool search --onlyvisible --name '^demo$' >"$work/dialog" 2>/dev/null; }
wait_for 20 dialog_up || fail "no dialog"
wid=$(head -1 "$work/dialog")
wait_for 10 test -s "$work/layout" || fail "the dialog wrote no layout"
has() { grep -q "^$1 " "$work/layout"; }
wait_for 10 has Panel1 || fail "the Information page is not in the layout"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
read -r _ cw ch sx sy < <(grep '^client ' "$work/layout")
echo "client ${cw}x${ch} (form 373x425 scaled by $sx, $sy), window ${WIDTH}x${HEIGHT} at GDK_SCALE $scale"
[ "$WIDTH" = $((cw * scale)) ] && [ "$HEIGHT" = $((ch * scale)) ] || fail "the window is not the client area at scale $scale"
# The form's size scaled to the font, never smaller.
[ "$cw" -ge 373 ] && [ "$ch" -ge 425 ] || fail "the dialog is smaller than the form"
import -window root "$work/info.png"
cp "$work/info.png" "$build/gtk_dialog_information_scale$scale.png" 2>/dev/null || true
python3 "$here/dialog_layout_check.py" "$work/layout" "$work/info.png" "$X" "$Y" "$scale" ||
  fail "the Information page breaks the layout rules"
echo "ok: Information page at GDK_SCALE $scale: inside its parents, no overlaps, texts fit, frames drawn"

# The General page: its tab lies left of the Information tab.
read -r px py < <(awk '$1 == "PageControl" { print $4, $5 }' "$work/layout")
xdotool mousemove $((X + (px + 20) * scale)) $((Y + (py + 9) * scale)) click 1
wait_for 10 has GenGrpOptions || fail "the General page did not come to the front"
sleep 0.5
import -window root "$work/general.png"
cp "$work/general.png" "$build/gtk_dialog_general_scale$scale.png" 2>/dev/null || true
python3 "$here/dialog_layout_check.py" "$work/layout" "$work/general.png" "$X" "$Y" "$scale" ||
  fail "the General page breaks the layout rules"
# What only Windows does (its screen-saver password's wait, hot corners)
# is left out on Linux rather than shown greyed; the mouse sensitivity
# stays.
has GenCmbSensitivity || fail "the General page lost the mouse sensitivity"
for control in GenEdtWait GenCmbWait GenTxtWait GenTxtWaitTwo GenCornersMonitor GenTxtCornersNT; do
  ! has "$control" || fail "the General page shows $control, which only Windows has"
done
echo "ok: General page at GDK_SCALE $scale: the same, and no password wait or hot corners"

read -r ox oy ow oh < <(awk '$1 == "BtnOk" { print $4, $5, $6, $7 }' "$work/layout")
xdotool mousemove $((X + (ox + ow / 2) * scale)) $((Y + (oy + oh / 2) * scale)) click 1
wait_for 10 ended "$show_pid" || fail "OK did not close the dialog"
[ "$(exit_code_of "$show_pid")" = 0 ] || fail "bad exit code"
no_temp_files_left
echo "ok: OK closes the dialog"
