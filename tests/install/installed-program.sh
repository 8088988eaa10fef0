#!/bin/sh
# Installs the program stripped into a fresh prefix and plays a visit with the installed copy:
# its forms, pictures and font must still be behind its image.
set -e
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
script="$prefix/straight.script"
for page in 1 2 3 4 5 6 7; do printf 'tap 321 372\nwait 100\n' >>"$script"; done
printf 'tap 129 372\n' >>"$script"
output=$("$prefix/bin/cafe-orsa" --headless --script "$script" 2>&1 </dev/null)
if [ -n "$output" ]; then
  echo "the installed program said: $output" >&2
  exit 1
fi
