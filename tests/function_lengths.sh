#!/usr/bin/env bash
# No function of the product is longer than 80 lines: Universal Ctags lists
# every function definition with the line of its end, and each one longer
# is named. The check first runs on a made-up source with a function of 81
# lines and one of 80, which it must name and pass.
# Usage: tests/function_lengths.sh PROJECT_FOLDER
# Exit code 0 when none is longer; 1 naming each; 77 (skipped) without ctags,
# unless RIBOMORPH_REQUIRE_TOOLS=1, which makes that a failure.
set -euo pipefail
limit=80

if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "Universal Ctags (Debian package universal-ctags) is not installed"
  [ "${RIBOMORPH_REQUIRE_TOOLS:-}" = 1 ] && exit 1
  exit 77
fi

# The functions of the files and folders given, longer than the limit: LINES FILE NAME.
long_functions() {
  ctags -R --languages=C++ --kinds-C++=f --fields=+ne -f - "$@" |
    awk -F'\t' -v limit="$limit" '{
      start = ""; end = ""
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^line:/) start = substr($i, 6)
        if ($i ~ /^end:/) end = substr($i, 5)
      }
      if (start != "" && end != "" && end - start + 1 > limit) print end - start + 1, $2, $1
    }' | sort -k2,2 -k3,3
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
{
  echo 'int longOne(int x) {'
  for k in $(seq 79); do echo "    x += $k;"; done
  echo '}'
  echo 'int fits(int x) {'
  for k in $(seq 78); do echo "    x -= $k;"; done
  echo '}'
} >"$scratch/made.cc"
found=$(long_functions "$scratch/made.cc")
if [ "$found" != "81 $scratch/made.cc longOne" ]; then
  echo "the check does not find the function of 81 lines it was given: '$found'"
  exit 1
fi

cd "$1"
found=$(long_functions consensus2 tools2 numerics include)
if [ -n "$found" ]; then
  echo "functions longer than $limit lines (lines, file, function):"
  echo "$found"
  exit 1
fi
echo "no function of consensus2, tools2, numerics or include is longer than $limit lines"
