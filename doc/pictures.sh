#!/usr/bin/env bash
# The README's pictures as the program draws them: doc/tRNA-radiate.svg is
# the drawing itself; each PNG is rendered from a drawing that is not kept
# (the genome's arcs alone are 2.8 MB), and doc/pictures.sha256 holds the
# SHA-256 of each such drawing beside that of the PNG made from it.
#
#   doc/pictures.sh [BUILD_FOLDER]          draw every picture again and
#                                           render the PNGs (rsvg-convert,
#                                           chromium); the manifest follows
#   doc/pictures.sh --check [BUILD_FOLDER]  exit 1, naming each picture,
#                                           when the program draws one
#                                           otherwise than it is committed
#
# BUILD_FOLDER holds the ribomorph to draw with (default: build). The test
# doc_pictures runs the check; after a change to the drawings, run the first
# form and commit doc/.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
build="${1:-build}"
tool="$(cd "$build" && pwd)/ribomorph"
[ -x "$tool" ] || { echo "pictures: no program at $tool" >&2; exit 2; }
doc="$here/doc"
manifest="$doc/pictures.sha256"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The drawings, each as the README's commands make it.
cd "$here"
"$tool" --if 4 -i examples/tRNA.ct --of 21 > "$work/tRNA-radiate.svg"
"$tool" --if 10 -i tests/data/rfam/Plant_SRP.sto --collapse 1 --of 21 > "$work/Plant_SRP-radiate.svg"
"$tool" --if 4 -i tests/data/long/SARS-CoV-2_Lan2022_Vero.ct --of 22 > "$work/SARS-CoV-2-arcs.svg"
"$tool" --if 8 -i tests/data/probing/Lysine_riboswitch_T_maritima.db --of 21 \
  --values tests/data/probing/Lysine_riboswitch_T_maritima.shape_2rows --highlight 1-8,166-174 \
  > "$work/Lysine-riboswitch-shape.svg"
rendered=(Plant_SRP-radiate SARS-CoV-2-arcs Lysine-riboswitch-shape)

if $check; then
  status=0
  if ! cmp -s "$work/tRNA-radiate.svg" "$doc/tRNA-radiate.svg"; then
    echo "pictures: doc/tRNA-radiate.svg is not what the program draws" >&2
    status=1
  fi
  for name in "${rendered[@]}"; do
    ln -s "$doc/$name.png" "$work/$name.png"
  done
  if ! (cd "$work" && sha256sum --check --quiet "$manifest") >&2; then
    echo "pictures: a PNG above is not rendered from what the program draws" >&2
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "pictures: run doc/pictures.sh $build and commit doc/" >&2
  fi
  exit "$status"
fi

# Chromium as the README runs it; --no-sandbox only where it runs as root,
# where it would not start without.
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
cp "$work/tRNA-radiate.svg" "$doc/tRNA-radiate.svg"
rsvg-convert -w 900 "$work/Plant_SRP-radiate.svg" -o "$doc/Plant_SRP-radiate.png"
rsvg-convert -w 800 "$work/Lysine-riboswitch-shape.svg" -o "$doc/Lysine-riboswitch-shape.png"
sed '2s/width="[0-9.]*" height="[0-9.]*"/width="2000" height="500" preserveAspectRatio="none"/' \
  "$work/SARS-CoV-2-arcs.svg" > "$work/sars-wide.svg"
chromium --headless "${sandbox[@]}" --disable-gpu --disable-background-networking --disable-component-update \
  --disable-sync --no-first-run --user-data-dir="$work/profile" \
  --screenshot="$doc/SARS-CoV-2-arcs.png" --window-size=2000,500 "file://$work/sars-wide.svg" 2>/dev/null
{
  for name in "${rendered[@]}"; do
    (cd "$work" && sha256sum "$name.svg")
    (cd "$doc" && sha256sum "$name.png")
  done
} > "$manifest"
echo "pictures: drawn again into doc/ (tRNA-radiate.svg, ${rendered[*]/%/.png}) and $manifest"
