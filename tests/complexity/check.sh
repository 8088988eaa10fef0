#!/bin/sh
# Fails, naming each, when a function in the given folders of the tree is more complex than 30
# as pmccabe counts it (its McCabe count, every case of a switch one; generated files are .inc
# and not read).
#   check.sh SOURCE_DIR FOLDER...
# Exit code 77 (skipped) when pmccabe is missing and this is not run as root.
set -e
src=$1
shift
limit=30
if ! command -v pmccabe >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "complexity: pmccabe is missing (tools/setup-deps installs it)" >&2
    exit 1
  fi
  echo "SKIPPED: complexity: pmccabe is missing; run tools/setup-deps as root to install it"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
over=""
count=0
for folder in "$@"; do
  for file in $(cd "$src" && find "$folder" -name '*.cpp' -o -name '*.h' | sort); do
    # The page's EM_JS bodies are JavaScript inside a macro, which pmccabe cannot read: they are
    # blanked, line for line, so the line numbers stay.
    mkdir -p "$work/$(dirname "$file")"
    awk '/^EM_JS\(/ { js = 1 } { print js ? "" : $0 } js && /\}\);/ { js = 0 }' "$src/$file" \
      >"$work/$file"
    count=$((count + 1))
    found=$(cd "$work" && pmccabe "$file" 2>/dev/null |
            awk -v limit=$limit '$2 > limit { $1 = ""; $3 = ""; $4 = ""; $5 = ""; print }')
    [ -z "$found" ] || over="$over$found
"
  done
done
if [ -n "$over" ]; then
  echo "functions over complexity $limit (complexity, where, name):" >&2
  printf '%s' "$over" >&2
  exit 1
fi
echo "$count files of $*: no function over complexity $limit"
