#!/usr/bin/env bash
# A still 1080p frame of our MP4 against ffmpeg's own pipeline at the same
# CRF (23, libx264, yuv420p), both measured against our PNG of the same
# moment, in one run: PSNR in dB (goal: ours >= ffmpeg's), and the colour
# tags ffprobe reads from our stream (bt709 at 1080p).
#   bench/export_psnr.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
for f in "$build/tools/zembra-pack" "$build/tools/zembra-render" "$build/tools/zembra-demo-media" "$build/src/engine/engine"; do
  [ -x "$f" ] || { echo "export_psnr.sh: no $f; build first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p media
"$build/tools/zembra-demo-media" media >/dev/null
# A photo-like picture of the screen's size.
convert media/bg-night.jpg -resize '1920x1080!' -quality 92 media/bg.jpg
cat >media/still.toml <<'TOML'
[show]
version = "1.0"

[config]
picture = "config.jpg"

[[background]]
picture = "bg.jpg"
display_time = 600000
TOML
"$build/tools/zembra-pack" build media/still.toml -o still.scr --engine "$build/src/engine/engine" >/dev/null
"$build/tools/zembra-render" show still.scr --size 1920x1080 --at 3000 --out frames >/dev/null
"$build/tools/zembra-render" show still.scr --size 1920x1080 --video ours.mp4 --until 4000 --no-audio --quiet
ffmpeg -v error -ss 3.0 -i ours.mp4 -frames:v 1 ours.png
ffmpeg -v error -loop 1 -i frames/frame-0003000.png -t 1 -r 30 -c:v libx264 -crf 23 -pix_fmt yuv420p ffmpeg.mp4
ffmpeg -v error -i ffmpeg.mp4 -frames:v 1 ffmpeg.png
psnr() { ffmpeg -i "$1" -i frames/frame-0003000.png -lavfi psnr -f null - 2>&1 | grep -o 'average:[0-9.inf]*' | cut -d: -f2; }
tags=$(ffprobe -v error -select_streams v:0 -show_entries stream=color_range,color_space,color_transfer,color_primaries \
  -of csv=p=0 ours.mp4)
echo "still frame PSNR at CRF 23: ours $(psnr ours.png) dB, ffmpeg $(psnr ffmpeg.png) dB; our tags (range, matrix, transfer, primaries): $tags"
