#!/usr/bin/env bash
# Makes the demo show and plays it.
#   demo/make-demo.sh BUILD_DIR
# Draws the media with zembra-demo-media, packs demo.toml onto the engine as
# BUILD_DIR/demo.scr, then plays it full screen when there is a display; with
# none it renders the first 20 seconds as BUILD_DIR/demo.gif.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
media="$build/demo-media"

mkdir -p "$media"
"$build/tools/zembra-demo-media" "$media"
cp "$here/demo.toml" "$media/demo.toml"
"$build/tools/zembra-pack" build "$media/demo.toml" -o "$build/demo.scr" --engine "$build/src/engine/engine"
chmod +x "$build/demo.scr"
echo "demo: packed $build/demo.scr"

has_display() {
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 1
  command -v xdpyinfo >/dev/null 2>&1 || return 0
  xdpyinfo >/dev/null 2>&1
}

if [ "${ZEMBRA_DEMO_HEADLESS:-}" != 1 ] && has_display; then
  echo "demo: playing full screen; a key, a click or moving the mouse ends it"
  exec "$build/demo.scr" /s
fi
"$build/tools/zembra-render" show "$build/demo.scr" --size 1024x768 --every 500 --until 20000 \
  --gif "$build/demo.gif"
echo "demo: no display here; the first 20 seconds are in $build/demo.gif"
