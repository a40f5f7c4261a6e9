#!/usr/bin/env bash
# Packing a holiday's photos at their real sizes: N12 photos of 12
# megapixels (4000 x 3000, every third one stored on its side with EXIF
# orientation 6, as a phone writes a portrait) and N48 of 48 megapixels
# (8000 x 6000, every other one on its side), made here with libvips.
#   bench/pack_photos_bench.sh [BUILD_DIR] [N12] [N48]
# Defaults: 300 and 20. Two runs of zembra-pack in the same run:
#   - a manifest with max_size = [1920, 1080], against vipsthumbnail making
#     the same 1920 x 1080 JPEGs (quality 92, metadata stripped, turned
#     upright) from the same files, on every core (xargs -P $(nproc));
#     goal: the packer's time at most 1.0x vipsthumbnail's. The packer
#     also checks each JPEG whole to its end marker and hashes it, and
#     shrinks it on load by 2 or 4 wherever the box allows, the resampling
#     doing the rest (at most 2); vipsthumbnail leaves at least 2 to the
#     resampling (a 12 MP photo is decoded whole);
#   - build FOLDER (no max_size: upright photos are kept as they are, the
#     turned ones converted at their full size), of at most 250 of the 12
#     MP photos and the 48 MP ones: all of them would be more than the 2 GB
#     a package holds.
# Prints each run's wall time and peak resident memory (goal: at most
# 300 MB for the packer, whatever the number of photos).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
n12=${2:-300}
n48=${3:-20}
pack="$build/tools/zembra-pack"
[ -x "$pack" ] || { echo "pack_photos_bench.sh: no $pack; build first" >&2; exit 2; }
command -v vips >/dev/null && command -v vipsthumbnail >/dev/null ||
  { echo "pack_photos_bench.sh: needs vips and vipsthumbnail (libvips-tools)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos="$work/photos"
mkdir -p "$photos" "$work/base" "$work/thumbs"

# A photo-like picture: three Perlin noise fields as colours, with sensor
# noise on top (a 12-megapixel one is about 5.6 MB at quality 90).
make_photo() {  # width height seed out
  local w=$1 h=$2 seed=$3 out=$4 t="$work/base/t"
  for b in 1 2 3; do vips perlin "$t$b.v" "$w" "$h" --cell-size 160 --seed $((seed * 3 + b)); done
  vips bandjoin "$t"1.v" $t"2.v" $t"3.v "$t.rgb.v"
  vips linear "$t.rgb.v" "$t.l.v" 110 128
  vips gaussnoise "$t.n.v" "$w" "$h" --sigma 14 --mean 0
  vips bandjoin "$t.n.v $t.n.v $t.n.v" "$t.n3.v"
  vips add "$t.l.v" "$t.n3.v" "$t.s.v"
  vips cast "$t.s.v" "$t.u.v" uchar
  vips copy "$t.u.v" "$out[Q=90,strip]"
  rm -f "$t"*.v
}

# The JPEG with an EXIF block of one entry, orientation 6, after its SOI.
on_its_side() {  # in out
  {
    head -c 2 "$1"
    # APP1, length 34: "Exif\0\0", a little-endian TIFF header, IFD0 with
    # one SHORT entry 0x0112 = 6, no next IFD.
    printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$1"
  } >"$2"
}

echo "making the photos: $n12 of 12 MP, $n48 of 48 MP ..."
make_photo 4000 3000 1 "$work/base/a12.jpg"
make_photo 4000 3000 2 "$work/base/b12.jpg"
make_photo 3000 4000 3 "$work/base/p12-plain.jpg"
on_its_side "$work/base/p12-plain.jpg" "$work/base/p12.jpg"
if [ "$n48" -gt 0 ]; then
  make_photo 8000 6000 4 "$work/base/a48.jpg"
  make_photo 6000 8000 5 "$work/base/p48-plain.jpg"
  on_its_side "$work/base/p48-plain.jpg" "$work/base/p48.jpg"
fi
vips black "$work/base/config.jpg" 64 48 --bands 3
mkdir -p "$work/folder"
# Hard links: the files are the same bytes for both tools.
for i in $(seq 1 "$n12"); do
  case $((i % 3)) in 0) base=p12 ;; 1) base=a12 ;; *) base=b12 ;; esac
  ln "$work/base/$base.jpg" "$photos/$(printf 'IMG_%04d.jpg' "$i")"
  [ "$i" -le 250 ] && ln "$work/base/$base.jpg" "$work/folder/$(printf 'IMG_%04d.jpg' "$i")"
done
for i in $(seq 1 "$n48"); do
  base=$([ $((i % 2)) -eq 0 ] && echo p48 || echo a48)
  ln "$work/base/$base.jpg" "$photos/$(printf 'BIG_%04d.jpg' "$i")"
  ln "$work/base/$base.jpg" "$work/folder/$(printf 'BIG_%04d.jpg' "$i")"
done
folder_count=$(ls "$work/folder" | wc -l)
{
  printf '[show]\nmax_size = [1920, 1080]\n[config]\npicture = "%s"\n' "$work/base/config.jpg"
  for f in "$photos"/*.jpg; do printf '[[background]]\npicture = "%s"\n' "$f"; done
} >"$work/fitted.toml"
printf 'MZ stand-in engine' >"$work/engine"

cores=$(nproc)
timed() {  # label command...: wall seconds and peak RSS of the command's process tree
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  read -r seconds kb <"$work/time"
  printf '%-44s wall %7.2f s, peak %6d MB\n' "$label" "$seconds" $((kb / 1024))
  eval "${label%% *}_seconds=$seconds; ${label%% *}_mb=$((kb / 1024))"
}

total=$((n12 + n48))
timed "vipsthumbnail ($total photos, xargs -P $cores)" \
  sh -c "ls '$photos'/*.jpg | xargs -P $cores -n 4 vipsthumbnail --size 1920x1080 -o '$work/thumbs/%s.jpg[Q=92,strip]'"
timed "pack (max_size 1920x1080, $total photos)" \
  "$pack" build "$work/fitted.toml" -o "$work/fitted.scr" --engine "$work/engine"
timed "folder (build FOLDER, $folder_count photos)" \
  "$pack" build "$work/folder" -o "$work/folder.scr" --engine "$work/engine"
# (only the largest resident process counts for xargs: one vipsthumbnail)
echo "pack / vipsthumbnail time: $(echo "scale=2; $pack_seconds / $vipsthumbnail_seconds" | bc)x (goal <= 1.0);" \
  "pack peak $pack_mb MB, folder peak $folder_mb MB (goal <= 300)"
