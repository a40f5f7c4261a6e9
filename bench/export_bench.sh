#!/usr/bin/env bash
# zembra-render's exports at length, on the demo show:
# - the peak memory of --gif at 640x360 (a frame every 100 ms) for 1 and 10
#   minutes of the show (goal: 10 minutes below 300 MB, about flat in the
#   length);
# - the wall time of --video at 320x180 for 1, 4, 16 and 64 minutes (goal:
#   linear, 64 minutes at most 20 times 4);
# - the bytes a 20 s --video reads of the show file whose one track is a
#   1.5 GB wave file (made sparse in the work folder): the engine plays the
#   track where it lies in the show's file and the export's mix decodes only
#   the span exported, so all of it together, pictures and settings
#   included (goal: under 10 MB); and that no track file is written out.
#   bench/export_bench.sh [BUILD_DIR] [LONGEST_MINUTES]
# LONGEST_MINUTES (default 64) ends the video series earlier.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
longest=${2:-64}
render="$build/tools/zembra-render"
pack="$build/tools/zembra-pack"
for tool in "$render" "$pack" "$build/tools/zembra-demo-media" "$build/src/engine/engine"; do
  [ -x "$tool" ] || { echo "export_bench.sh: no $tool; build first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/media"
"$build/tools/zembra-demo-media" "$work/media" >/dev/null
cp "$here/../demo/demo.toml" "$work/media/show.toml"
"$pack" build "$work/media/show.toml" -o "$work/demo.scr" --engine "$build/src/engine/engine" >/dev/null

peak_mb() {  # peak_mb COMMAND...: the largest resident size of the command's processes, in MB
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1
  echo $(($(cat "$work/peak") / 1024))
}
gif1=$(peak_mb "$render" show "$work/demo.scr" --size 640x360 --every 100 --until 60000 --gif "$work/g.gif" --quiet)
gif10=$(peak_mb "$render" show "$work/demo.scr" --size 640x360 --every 100 --until 600000 --gif "$work/g.gif" --quiet)
echo "gif 640x360: peak $gif1 MB for 1 minute, $gif10 MB for 10 minutes (goal < 300 MB)"

declare -A secs
m=1
while [ "$m" -le "$longest" ]; do
  t0=$(date +%s%N)
  "$render" show "$work/demo.scr" --size 320x180 --video "$work/v.mp4" --until $((m * 60000)) --quiet
  secs[$m]=$(echo "scale=2; ($(date +%s%N) - $t0) / 1000000000" | bc)
  echo "video 320x180, $m min: ${secs[$m]} s"
  m=$((m * 4))
done
[ -n "${secs[64]:-}" ] && echo "video: 64 min / 4 min = $(echo "scale=1; ${secs[64]} / ${secs[4]}" | bc) (goal <= 20)"

# A show whose one track is a 1.5 GB wave file of silence.
python3 - "$work/media/long.wav" <<'PY'
import struct, sys
n = 1536 * 1024 * 1024
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + n) + b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
            + b"data" + struct.pack("<I", n))
    f.truncate(44 + n)
PY
printf '[config]\npicture = "config.jpg"\n\n[[background]]\npicture = "bg-evening.jpg"\n\n[[track]]\nfile = "long.wav"\n' \
  >"$work/media/long.toml"
"$pack" build "$work/media/long.toml" -o "$work/long.scr" --engine "$build/src/engine/engine" >/dev/null
rm "$work/media/long.wav"
strace -f -qq -y -e trace=read,pread64 -e signal=none -o "$work/trace" \
  "$render" show "$work/long.scr" --size 320x180 --video "$work/l.mp4" --until 20000 --quiet
sum_reads() { grep -E "$1" "$work/trace" | sed -n 's/.*= \([0-9][0-9]*\)$/\1/p' | awk '{s += $1} END {print s + 0}'; }
package=$(sum_reads 'long\.scr>')
written=$(grep -cE '/zembra-[^/]*/track\.[^/>]*>' "$work/trace" || true)
echo "20 s video of a show with a 1.5 GB wave track: $((package / 1024)) KB read of the show file (goal < 10 MB);" \
  "$written reads of a track file written out (goal 0)"
