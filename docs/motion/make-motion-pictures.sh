#!/usr/bin/env bash
# Makes the pictures of docs/manifest.md's "Motion" section with
# zembra-render: a contact sheet of every blended effect (a blue picture
# coming in over an orange one, 160 x 90, every tenth step of a second),
# and three frames of each pan-zoom mode on a 16:9 screen.
#   docs/motion/make-motion-pictures.sh [BUILD_DIR]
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
photo 160x90 "110,30 120,30" "80,100 110,40 0,360" "153,83" "$work/new.png"
convert -size 160x90 gradient:'#f0a040'-'#803010' "$work/old.png"

for effect in $("$build/tools/zembra-render" effect --list | awk '$1 >= 40 {print $2}'); do
  "$build/tools/zembra-render" effect --effect "$effect" --size 160x90 --source "$work/new.png" \
    --previous "$work/old.png" --time 1000 --sheet "$work/$effect.png" --sheet-every 10 --out "$work/fx" >/dev/null
  convert "$work/$effect.png" -strip PNG8:"$here/$effect.png"
done

photo 450x600 "300,160 350,160" "225,640 330,260 0,360" "443,593" "$work/portrait.jpg"
photo 1600x400 "1300,120 1350,120" "800,500 900,200 0,360" "1593,393" "$work/panorama.jpg"
photo 800x600 "560,170 620,170" "400,640 520,240 0,360" "793,593" "$work/landscape.jpg"
convert -size 32x32 xc:gray "$work/config.jpg"
for shape in portrait panorama landscape; do
  cat >"$work/show.toml" <<TOML
[show]
pan_zoom = "auto"
pan_zoom_speed = 8
[config]
picture = "config.jpg"
[[background]]
picture = "$shape.jpg"
fit = "contain"
display_time = 20000
TOML
  "$build/tools/zembra-pack" build "$work/show.toml" -o "$work/show.scr" >/dev/null
  "$build/tools/zembra-render" show "$work/show.scr" --size 320x180 --at 500,10000,19500 --out "$work/frames" >/dev/null
  convert "$work/frames/frame-0000500.png" "$work/frames/frame-0010000.png" "$work/frames/frame-0019500.png" \
    +append -strip PNG8:"$here/panzoom-$shape.png"
done
