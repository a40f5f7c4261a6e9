#!/usr/bin/env bash
# Makes the pictures of docs/manifest.md's "fit" section: a 4:3 photo and a
# 3:4 one on a 16:9 screen, as they are (no fit), with fit = "contain" and
# with fit = "cover", each a frame of the show played by zembra-render.
#   docs/fit/make-fit-pictures.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stand-ins for photos: a sky, a sun and hills, with a frame that shows
# where the picture ends.
photo() {
  convert -size "$1" gradient:'#6aa8e8'-'#e8f0ff' \
    -fill '#f4c430' -draw "circle $2" \
    -fill '#3f7f3f' -draw "ellipse $3" \
    -stroke '#c03030' -strokewidth 12 -fill none -draw "rectangle 6,6 $4" \
    -quality 90 "$5"
}
photo 800x600 "560,170 620,170" "400,640 520,240 0,360" "793,593" "$work/landscape.jpg"
photo 450x600 "300,160 350,160" "225,640 330,260 0,360" "443,593" "$work/portrait.jpg"
convert -size 32x32 xc:gray "$work/config.jpg"

for shape in landscape portrait; do
  for fit in none contain cover; do
    line=""
    [ "$fit" != none ] && line="fit = \"$fit\""
    cat >"$work/show.toml" <<TOML
[config]
picture = "config.jpg"
[[background]]
picture = "$shape.jpg"
display_time = 10000
$line
TOML
    "$build/tools/zembra-pack" build "$work/show.toml" -o "$work/show.scr" >/dev/null
    "$build/tools/zembra-render" show "$work/show.scr" --size 320x180 --at 500 --out "$work/frames" >/dev/null
    cp "$work/frames/frame-0000500.png" "$here/$shape-$fit.png"
  done
done
echo "wrote $here/*.png"
