#!/usr/bin/env bash
# Makes the example show's media: small JPEGs drawn by ImageMagick, a tiny
# MIDI tune and a two-frame uncompressed AVI written byte by byte. The files
# are committed; run this only to make them again.
set -euo pipefail
cd "$(dirname "$0")"
Q=(-quality 85 -strip -sampling-factor 2x2)
convert -size 96x54 gradient:'#203060-#80a0e0' -fill white -draw 'rectangle 8,20 88,34' "${Q[@]}" config.jpg
convert -size 160x90 radial-gradient:'#ffe080-#804000' "${Q[@]}" startup.jpg
convert -size 160x90 gradient:'#004000-#80ff80' "${Q[@]}" bg0.jpg
convert -seed 7 -size 160x90 plasma:fractal "${Q[@]}" bg1.jpg 2>/dev/null \
  || convert -size 160x90 gradient:'#400000-#ff8080' "${Q[@]}" bg1.jpg
# Logo frames are black wherever their mask is white: the engine clears the
# opaque part through the mask with "and" and then adds the picture with
# "or", so black leaves the background as it is.
convert -size 48x48 xc:black -fill '#ff4040' -draw 'circle 24,24 24,4' \
  -fill yellow -draw 'circle 24,24 24,12' "${Q[@]}" logo-frame0.jpg
convert -size 48x48 xc:black -fill '#4040ff' -draw 'circle 24,24 24,4' \
  -fill white -draw 'circle 24,24 24,12' "${Q[@]}" logo-frame1.jpg
# Masks: black where the logo is opaque, white where it is transparent.
convert -size 48x48 xc:white -fill black -draw 'circle 24,24 24,4' -type TrueColor "${Q[@]}" logo-mask.jpg
python3 make-media.py
