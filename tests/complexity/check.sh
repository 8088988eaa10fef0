#!/bin/sh
# Fails, naming each, when a function of the tree is more complex than 30 as pmccabe counts it
# (its McCabe count, every case of a switch one), or when pmccabe cannot read a file to its end
# (what follows would go uncounted). Every C and C++ file is read (.c, .cc, .cpp, .h, .hpp) but
# those of build folders (any folder with a CMakeCache.txt), node_modules/ and .git/; generated
# code is .inc (the recogniser's model, the build's fonts) and not read.
#   check.sh SOURCE_DIR [FOLDER...]   (the whole tree when no folder is given)
# Exit code 77 (skipped) when pmccabe is missing and this is not run as root.
set -e
src=$1
shift
what=${*:-the tree}
[ $# -gt 0 ] || set -- .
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
cd "$src"
find "$@" -type d \( -name node_modules -o -name .git -o -exec test -e {}/CMakeCache.txt \; \) \
  -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' \
  -o -name '*.hpp' \) -print | sed 's|^\./||' | sort >"$work/files"
count=$(wc -l <"$work/files")
if [ "$count" -eq 0 ]; then
  echo "complexity: no C or C++ file in $what of $src" >&2
  exit 1
fi
# Each file is copied for pmccabe with what it cannot read made plain, line for line so that
# the line numbers stay: the page's EM_JS bodies (JavaScript) and the macros' definitions
# blanked; a macro used as a whole line at file scope given its semicolon; decltype(...) one
# type (else read as a function's head); digit separators, trailing return types, override,
# final, noexcept and the class of an enum class dropped.
while read -r file; do
  mkdir -p "$work/tree/$(dirname "$file")"
  awk '
    function plain_decltype(s,   out, at, depth, c) {
      out = ""
      while ((at = match(s, /decltype[ \t]*\(/)) > 0) {
        out = out substr(s, 1, at - 1) "int"
        s = substr(s, at + RLENGTH)
        for (depth = 1; depth > 0 && s != ""; s = substr(s, 2)) {
          c = substr(s, 1, 1)
          if (c == "(") depth++
          if (c == ")") depth--
        }
      }
      return out s
    }
    /^EM_JS\(/ { js = 1 }
    {
      line = $0
      if (js) {
        line = ""
      } else if (define || line ~ /^[ \t]*#[ \t]*define/) {
        define = line ~ /\\$/
        line = ""
      } else if (line ~ /^[A-Z][A-Z0-9_]*\(.*\)$/) {
        line = line ";"
      }
      print plain_decltype(line)
    }
    js && /\}\);/ { js = 0 }
  ' "$file" |
    sed -E "s/([0-9])'([0-9])/\1\2/g; s/\)[ \t]*->[^;{}()]*\{/) {/g; \
            s/\b(override|final|noexcept)\b//g; \
            s/\benum +(class|struct)\b/enum/g" >"$work/tree/$file"
done <"$work/files"
cd "$work/tree"
tr '\n' '\0' <"$work/files" | xargs -0 pmccabe >"$work/counts" 2>"$work/unread" || true
over=$(awk -v limit=$limit '$2 > limit { $1 = ""; $3 = ""; $4 = ""; $5 = ""; print }' \
  "$work/counts")
unread=$(grep -v '^ *$' "$work/unread" || true)
if [ -n "$over" ]; then
  echo "functions over complexity $limit (complexity, where, name):" >&2
  printf '%s\n' "$over" >&2
fi
if [ -n "$unread" ]; then
  echo "pmccabe cannot read these files to their end, and would leave functions uncounted" \
    "(the copies made for it above are to make plain what it meets there):" >&2
  printf '%s\n' "$unread" >&2
fi
[ -z "$over" ] && [ -z "$unread" ] || exit 1
echo "$count files of $what: no function over complexity $limit"
