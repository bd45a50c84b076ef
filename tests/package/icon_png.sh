#!/usr/bin/env bash
# The icon's PNG files, decoded by ImageMagick, give back exactly the icon's pixels (the
# same images the x11 windows show), at the sizes the source image has.
# Usage: icon_png.sh path/to/karvelo_icon_png
set -euo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/karvelo-icon-png.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$tool" png "$work"
"$tool" rgba "$work"
for size in 32x32 16x16; do
  [ "$(identify -format '%wx%h %[channels]' "$work/$size.png")" = "$size srgba" ] ||
    { echo "FAIL: $size.png is $(identify -format '%wx%h %[channels]' "$work/$size.png")" >&2; exit 1; }
  convert "$work/$size.png" -depth 8 "rgba:$work/$size.decoded"
  cmp "$work/$size.rgba" "$work/$size.decoded" || { echo "FAIL: $size.png does not decode to the icon's pixels" >&2; exit 1; }
  # Not all one colour: the tool wrote the image, not a blank.
  [ "$(sort -u <(od -An -v -tx4 -w4 "$work/$size.rgba") | wc -l)" -ge 4 ] ||
    { echo "FAIL: $size holds fewer than four colours" >&2; exit 1; }
done
echo "icon PNG files: 32x32 and 16x16 decode to the icon's pixels"
