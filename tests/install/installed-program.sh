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
# A build with the window installs its module where the installed program finds it: the window
# opens (on SDL's dummy driver) and closes.
if [ -e "$build/cafe-orsa-window.so" ]; then
  printf 'close\n' >"$prefix/close.script"
  if ! output=$(SDL_VIDEODRIVER=dummy "$prefix/bin/cafe-orsa" --script "$prefix/close.script" 2>&1 </dev/null); then
    echo "the installed program opened no window: $output" >&2
    exit 1
  fi
fi
# The stand's user unit names the installed program and attract script: its command line runs,
# here headless with a short script (the state folder %S made as StateDirectory= makes it).
unit="$prefix/lib/systemd/user/cafe-orsa-stand.service"
if [ ! -f "$unit" ]; then
  echo "no unit at $unit" >&2
  exit 1
fi
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify "$unit"
fi
mkdir -p "$prefix/state/cafe-orsa"
command=$(sed -n 's/^ExecStart=//p' "$unit" | sed "s|%S|$prefix/state|g")
case "$command" in
  "$prefix/bin/cafe-orsa "*) ;;
  *) echo "the unit starts '$command', not the installed program" >&2; exit 1 ;;
esac
printf 'wait 40000\ntap 100 100\nwait 1000\nclose\n' >"$prefix/visit.script"
# shellcheck disable=SC2086
if ! $command --headless --script "$prefix/visit.script" </dev/null >/dev/null; then
  echo "the unit's command line failed: $command" >&2
  exit 1
fi
if ! grep -q '"ended":"attract stopped"' "$prefix/state/cafe-orsa/visits.log"; then
  echo "the unit's command line played no attract loop" >&2
  exit 1
fi
