#!/bin/sh
# Regenerates the built-in PNG images from their SVG sources. The PNGs are committed, so the
# build never needs this; run it after editing an SVG. Needs rsvg-convert (librsvg2-bin) and
# the DejaVu fonts, which the word marks are drawn with.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
svg="$here/svg"
out="$here/images"

command -v rsvg-convert >/dev/null 2>&1 || { echo "rsvg-convert not found (install librsvg2-bin)" >&2; exit 1; }

# name width height: the sizes are fixed by where the images are shown (wizard header logo,
# introduction page watermark, upload dialog icon, application icon).
while read -r name width height; do
    rsvg-convert --width "$width" --height "$height" --format png \
        --output "$out/$name.png" "$svg/$name.svg"
    echo "$out/$name.png (${width}x${height})"
done <<LIST
logo 150 40
welcome 130 430
download 48 48
plenwick 256 256
LIST

# The application icon at the smaller hicolor theme sizes; the 256 one above serves that size too.
for size in 16 22 24 32 48 64 128; do
    mkdir -p "$here/icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$here/icons/${size}x${size}/plenwick.png" "$svg/plenwick.svg"
    echo "$here/icons/${size}x${size}/plenwick.png"
done
