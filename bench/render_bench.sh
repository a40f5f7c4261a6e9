#!/usr/bin/env bash
# The headless renderer on a whole show: 20 backgrounds through 20 different
# effects, 11 moving masked logos, music and a moving video, played for 600
# virtual seconds at 1920 x 1080 with one PNG a second.
#   bench/render_bench.sh [BUILD_DIR] [SECONDS]
# SECONDS (default 600) shortens the run. Prints the wall and CPU time of the
# render, and of djpeg against `zembra-render decode` on a 1920 x 1080 JPEG
# (best of 20 runs each; the two BMPs must be the same bytes).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-600}
render="$build/tools/zembra-render"
for tool in "$render" "$build/tools/zembra-pack" "$build/tools/zembra-demo-media" "$build/src/engine/engine"; do
  [ -x "$tool" ] || { echo "render_bench.sh: no $tool; build first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
media="$work/media"
mkdir -p "$media"
"$build/tools/zembra-demo-media" "$media" >/dev/null
# The backgrounds at the screen's size, as photographs of a 1080p show are.
for p in "$media"/bg-*.jpg; do convert "$p" -resize '1920x1080!' -quality 90 "$p"; done

pictures=(bg-evening bg-bubbles bg-plasma bg-stripes bg-night)
effects=(WipeRight IrisEllipse BlocksRowsLeftToRight BoxOut PatternDissolve SlideFromLeft PushDown
         StretchFromTop ZoomFromCentre ClockSweep DiagonalFromTopLeft SplitOutVertical SweepFromLeftEdge
         WipeUp BoxIn PushLeft BlocksColumnsDown SplitInHorizontal SlideFromBottom ShowAtOnce)
{
  printf '[show]\nversion = "1.0"\n\n[config]\npicture = "config.jpg"\n\n'
  for i in $(seq 0 19); do
    printf '[[background]]\npicture = "%s.jpg"\neffect = "%s"\ndisplay_time = 3000\n' \
      "${pictures[$((i % 5))]}" "${effects[$i]}"
    [ $((i % 3)) -eq 0 ] && printf 'full_screen = true\n'
    printf '\n'
  done
  printf '[[track]]\nfile = "tune.mid"\npause = 1000\n\n'
  for l in $(seq 0 10); do
    printf '[[logo]]\nsize = [160, 160]\nmotion = "%s"\npath = [%d, %d]\nspeeds = [%d, 3, 0]\nstep_interval = %d\nmasked = true\n' \
      "$([ $((l % 2)) -eq 0 ] && echo orbit || echo bounce)" $((40 + l * 5)) $((30 + l * 3)) $((2 + l % 4)) $((20 + l % 3 * 10))
    for f in 0 1 2; do
      printf '  [[logo.frame]]\n  picture = "star-%d.jpg"\n  mask = "star-mask-%d.jpg"\n  effect = "WipeDown"\n  step_interval = 25\n  display_time = 800\n  size = [160, 160]\n' $f $f
    done
    printf '\n'
  done
  printf '[video]\nfile = "clip.avi"\nsize = [128, 96]\nmotion = "lissajous"\npath = [90, 55]\nspeeds = [10, 20, 3]\nstep_interval = 40\n'
} >"$media/bench.toml"
"$build/tools/zembra-pack" build "$media/bench.toml" -o "$work/bench.scr" --engine "$build/src/engine/engine" >/dev/null

until_ms=$((seconds * 1000))
start=$(date +%s.%N)
/usr/bin/time -f '%U %S' -o "$work/cpu" "$render" show "$work/bench.scr" --size 1920x1080 \
  --every 1000 --until "$until_ms" --out "$work/frames" >/dev/null
end=$(date +%s.%N)
read -r user sys <"$work/cpu"
frames=$(ls "$work/frames" | wc -l)
bytes=$(du -sb "$work/frames" | cut -f1)
echo "render: $seconds virtual s at 1920x1080, $frames PNGs ($bytes bytes):" \
  "wall $(echo "$end - $start" | bc) s, user $user s, sys $sys s"

# A 1920 x 1080 photograph-like JPEG, decoded with the engine's options.
convert -size 1920x1080 plasma:fractal -seed 7 -quality 90 "$work/photo.jpg" 2>/dev/null ||
  convert -size 1920x1080 gradient:red-blue -quality 90 "$work/photo.jpg"
best() {
  local best=999999 t0 t1 ms
  for _ in $(seq 20); do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
djpeg_us=$(best djpeg -colors 256 -dct fast -dither none -onepass -nosmooth -bmp -outfile "$work/djpeg.bmp" "$work/photo.jpg")
render_us=$(best "$render" decode "$work/photo.jpg" --colors 256 --dct fast --dither none \
  --onepass --nosmooth --bmp "$work/render.bmp")
same=different
cmp -s "$work/djpeg.bmp" "$work/render.bmp" && same=same
echo "decode: djpeg $djpeg_us us, zembra-render $render_us us," \
  "x_djpeg $(echo "scale=2; $render_us / $djpeg_us" | bc), BMPs $same"
