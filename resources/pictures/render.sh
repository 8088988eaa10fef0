#!/bin/sh
# Rasterises every picture source in src/ to its one-bit PNG beside this script.
#
# Each SVG is drawn on white by rsvg-convert, then cut hard at half intensity into
# black and white and written as a 1-bit greyscale PNG without time stamps or other
# metadata, so that rendering the same sources twice gives the same bytes.
#
# Usage: ./render.sh            render all pictures
#        ./render.sh NAME ...   render only src/NAME.svg
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$#" -eq 0 ]; then
  set -- $(cd "$here/src" && ls *.svg | sed 's/\.svg$//')
fi

for name in "$@"; do
  src="$here/src/$name.svg"
  out="$here/$name.png"
  rsvg-convert --background-color=white --format=png "$src" -o "$work/$name.png"
  convert "$work/$name.png" -alpha off -colorspace Gray -threshold 50% \
    -type bilevel -define png:bit-depth=1 -define png:color-type=0 -strip "$out"
  echo "$name.png"
done
