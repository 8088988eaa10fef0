#!/bin/sh
# Rasterises the picture sources in src/ to their one-bit PNGs beside this script, or checks that
# the committed PNGs are what the sources render to.
#
# Each SVG is drawn on white by rsvg-convert, then cut hard at half intensity into black and
# white and written by ImageMagick as a 1-bit greyscale PNG without time stamps or other
# metadata, so that rendering the same sources twice gives the same bytes.
#
# Usage: render.sh [--out DIR] [NAME ...]   render every picture (or only src/NAME.svg) beside
#                                           this script, or into DIR
#        render.sh --check                  render every picture into a scratch folder and
#                                           compare it byte for byte with the committed PNG
#
# Exit codes: 0 done (or every picture current), 1 a committed picture differs from its source,
# 2 bad usage or a failed render, 77 the renderer or its fonts are missing (tools/setup-deps
# installs them).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=$here
check=0
while [ "$#" -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --out)
      [ "$#" -ge 2 ] || { echo "render.sh: --out wants a folder" >&2; exit 2; }
      out=$2
      shift
      ;;
    -*) echo "render.sh: unknown option '$1'" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done

# The renderer, the converter and the two font families the sources name, by Debian package.
missing=""
command -v rsvg-convert >/dev/null 2>&1 || missing="$missing librsvg2-bin"
convert -version 2>/dev/null | grep -q ImageMagick || missing="$missing imagemagick"
if command -v fc-list >/dev/null 2>&1; then
  [ -n "$(fc-list 'Liberation Serif')" ] || missing="$missing fonts-liberation"
  [ -n "$(fc-list 'DejaVu Sans')" ] || missing="$missing fonts-dejavu-core"
else
  missing="$missing fontconfig"
fi
if [ -n "$missing" ]; then
  echo "render.sh: cannot render the pictures: missing$missing (tools/setup-deps installs them)" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$check" -eq 1 ]; then
  [ "$#" -eq 0 ] || { echo "render.sh: --check takes no names" >&2; exit 2; }
  sh "$here/render.sh" --out "$work/out" >/dev/null || exit 2
  stale=""
  for png in "$work"/out/*.png; do
    name=$(basename "$png")
    cmp -s "$png" "$here/$name" || stale="$stale $name"
  done
  for png in "$here"/*.png; do
    [ -e "$work/out/$(basename "$png")" ] || stale="$stale $(basename "$png")(no source)"
  done
  if [ -n "$stale" ]; then
    echo "render.sh: these pictures differ from what their sources render to:$stale" >&2
    echo "  rendered with $(rsvg-convert --version) and $(convert -version | head -n 1)" >&2
    echo "  re-render with: cmake --build build --target render-pictures" >&2
    exit 1
  fi
  echo "every picture is what its source renders to"
  exit 0
fi

if [ "$#" -eq 0 ]; then
  set -- $(cd "$here/src" && ls *.svg | sed 's/\.svg$//')
fi
mkdir -p "$out"
for name in "$@"; do
  src="$here/src/$name.svg"
  [ -f "$src" ] || { echo "render.sh: no source $src" >&2; exit 2; }
  rsvg-convert --background-color=white --format=png "$src" -o "$work/$name.png" || exit 2
  convert "$work/$name.png" -alpha off -colorspace Gray -threshold 50% \
    -type bilevel -define png:bit-depth=1 -define png:color-type=0 -strip "$out/$name.png" || exit 2
  echo "$name.png"
done
