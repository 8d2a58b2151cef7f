#!/bin/sh
# Regenerates the pictures of the example template pack from their SVG sources. The PNGs are
# committed, so the build never needs this; run it after editing an SVG. Needs rsvg-convert
# (librsvg2-bin) and the DejaVu fonts.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
command -v rsvg-convert >/dev/null 2>&1 || { echo "rsvg-convert not found (install librsvg2-bin)" >&2; exit 1; }

# source width height target: the logo and the watermark sizes are those of the wizard's own
# pictures they replace; the topology picture is shown unscaled on a questionnaire page.
while read -r name width height target; do
    rsvg-convert --width "$width" --height "$height" --format png \
        --output "$here/pack/$target" "$here/svg/$name.svg"
    echo "$here/pack/$target (${width}x${height})"
done <<LIST
logo 150 40 logo.png
welcome 130 430 welcome.png
sbc-topology 420 84 SBC/sbc-topology.png
LIST
