#!/usr/bin/env bash
# Regenerates the menu icons in resources/icons/hicolor/ (committed; run by
# hand after changing the icon). The 16, 32 and 64 pixel icons are the
# hand-made frames of the window icon; 48, 128 and 256 are rendered from
# veladisplay.svg, the window icon redrawn as vector graphics.
# Needs ImageMagick (convert).
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons" && pwd)"
out="$icons/hicolor"
frame=0
for size in 64 32 16; do
  convert "$icons/zentolink.ico[$frame]" -strip -depth 8 "PNG32:$out/veladisplay-$size.png"
  frame=$((frame + 1))
done
for size in 48 128 256; do
  convert -background none -density $((96 * size / 64)) "$out/veladisplay.svg" \
    -resize "${size}x${size}" -strip -depth 8 "PNG32:$out/veladisplay-$size.png"
done
