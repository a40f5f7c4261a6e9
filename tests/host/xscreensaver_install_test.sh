#!/usr/bin/env bash
# zembra-pack xscreensaver --install with Debian's xscreensaver, as an
# ordinary user under Xvfb: the daemon lists the show (whose path has
# blanks, so it is listed through a link with a plain name) first among its
# hacks and runs it for xscreensaver-command -select 1; --uninstall leaves
# the user's home as it was.
#   xscreensaver_install_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11_test_lib.sh
. "$here/x11_test_lib.sh"

for tool in xscreensaver xscreensaver-command; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# xscreensaver refuses to run as root: run as nobody, in a home of its own.
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: root, and no setpriv to become another user"; exit 77; }
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
user_home="$work/user"
mkdir -p "$user_home/run"
mkdir -p "$work/my shows"
scr="$work/my shows/Demo Show.scr"
make_show "$here/../../demo/demo.toml" "$scr"
chmod 755 "$work" "$work/my shows" "$work/media"
if [ "$(id -u)" = 0 ]; then chown -R nobody:nogroup "$user_home"; fi
chmod 700 "$user_home/run"
run_as_user() {
  env HOME="$user_home" XDG_RUNTIME_DIR="$user_home/run" XDG_CONFIG_HOME="$user_home/.config" \
    XDG_DATA_HOME="$user_home/.local/share" TMPDIR="$user_home" DISPLAY="$DISPLAY" \
    SDL_AUDIODRIVER=dummy PATH="$PATH" "${as_user[@]}" "$@"
}

run_as_user "$build/tools/zembra-pack" xscreensaver "$scr" --install >"$work/install.log"
[ -f "$user_home/.xscreensaver" ] || fail "no ~/.xscreensaver was made: $(cat "$work/install.log")"
grep -q "from xscreensaver's defaults" "$work/install.log" || fail "not made from the defaults: $(cat "$work/install.log")"
run_as_user "$build/tools/zembra-pack" xscreensaver "$scr" --install >/dev/null
link="$user_home/.local/share/zembra/xscreensaver/bin/Demo_Show.scr"
[ "$(readlink "$link")" = "$scr" ] || fail "no link $link to the show: $(cat "$work/install.log")"
[ "$(grep -c " $link --root" "$user_home/.xscreensaver")" = 1 ] || fail "not one line with the link's command"
# An ordinary user cannot write xscreensaver's own folder: the XML waits in
# the user's data folder, with the command that copies it there.
xml="$user_home/.local/share/zembra/xscreensaver/demo_show.scr.xml"
[ -s "$xml" ] || fail "no $xml: $(cat "$work/install.log")"
grep -qF "sudo cp $xml /usr/share/xscreensaver/config/" "$work/install.log" ||
  fail "no copy command: $(cat "$work/install.log")"
echo "ok: --install made ~/.xscreensaver from the defaults with the show in it, once"

run_as_user xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
pids+=($!)
wait_for 20 run_as_user xscreensaver-command -version >/dev/null 2>&1 ||
  fail "xscreensaver did not start: $(cat "$work/xscreensaver.log")"
run_as_user xscreensaver-command -select 1 >/dev/null 2>&1 || fail "xscreensaver-command -select 1 failed"
show_running() { pgrep -f "$link" >/dev/null; }
wait_for 20 show_running || fail "xscreensaver did not start the show: $(cat "$work/xscreensaver.log")"
wait_for 20 not_black 400 300 || fail "the show drew nothing"
echo "ok: xscreensaver runs the show as its first hack and the show draws"
run_as_user xscreensaver-command -deactivate >/dev/null 2>&1 || true
run_as_user xscreensaver-command -exit >/dev/null 2>&1 || true
show_gone() { ! show_running; }
wait_for 20 show_gone || fail "the show did not end with xscreensaver"

run_as_user "$build/tools/zembra-pack" xscreensaver "$scr" --uninstall >"$work/uninstall.log"
[ ! -e "$user_home/.xscreensaver" ] || fail "~/.xscreensaver is still there: $(cat "$work/uninstall.log")"
left=$(find "$user_home/.local" ! -type d 2>/dev/null | head -3)
[ -z "$left" ] || fail "left after --uninstall: $left"
echo "ok: --uninstall took the show, the link and the files made for it away again"
