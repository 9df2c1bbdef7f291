#!/usr/bin/env bash
# The npm package installed from its packed file into a fresh folder, with
# nothing downloaded, then required and imported in node: examples/tRNA.ct
# converted as the native program converts it, and a bad file refused with
# the program's message.
# usage: npm_check.sh PACKED_TGZ NATIVE_PROGRAM EXAMPLES_FOLDER
# Exit code 77 (skipped) where npm is missing, unless RIBOMORPH_REQUIRE_TOOLS=1.
set -euo pipefail
packed="$(realpath "$1")"
program="$(realpath "$2")"
examples="$(realpath "$3")"
if ! command -v npm >/dev/null 2>&1; then
  echo "npm not found (Debian package npm)"
  [ "${RIBOMORPH_REQUIRE_TOOLS:-}" = 1 ] && exit 1
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/app"
cd "$work/app"
echo '{"name": "app", "version": "1.0.0", "private": true}' >package.json
# A cache of its own, offline: an install that needed the registry fails.
npm install --offline --cache "$work/cache" --no-audit --no-fund --ignore-scripts "$packed" >"$work/install" 2>&1 ||
  { cat "$work/install"; exit 1; }
[ -f node_modules/ribomorph/ribomorph-core.js ] || { echo "the package did not install"; exit 1; }

cp "$examples/tRNA.ct" .
printf '3 bad\n1 G 0 2 0 1\n2 C 1 x 0 2\n' >bad.ct
"$program" --if auto -i tRNA.ct --of 7 >expected.7
"$program" --if 4 -i tRNA.ct --of 19 >expected.19
"$program" --if auto -i tRNA.ct --of 21 --highlight 10-20 >expected.21
set +e
"$program" --if auto -i bad.ct --of 7 2>expected.bad
set -e

cat >convert.cjs <<'JS'
const fs = require('fs');
const ribomorph = require('ribomorph');
ribomorph.load().then((rm) => {
  const ct = fs.readFileSync('tRNA.ct');
  fs.writeFileSync('cjs.7', rm.convert(ct, 7, { file: 'tRNA.ct' }));
  fs.writeFileSync('cjs.19', rm.convert(ct, 'bpseq', { format: 4, file: 'tRNA.ct' }));
  fs.writeFileSync('cjs.21', rm.draw(rm.read(ct), 'radiate', { highlight: '10-20' }));
  try {
    rm.convert(fs.readFileSync('bad.ct'), 7, { file: 'bad.ct' });
  } catch (e) {
    if (!(e instanceof ribomorph.RibomorphError)) throw e;
    fs.writeFileSync('cjs.bad', e.message + '\n');
  }
});
JS
cat >convert.mjs <<'JS'
import { readFileSync, writeFileSync } from 'fs';
import { load } from 'ribomorph';
const rm = await load();
writeFileSync('mjs.7', rm.convert(readFileSync('tRNA.ct'), 'bracket', { file: 'tRNA.ct' }));
JS
node convert.cjs
node convert.mjs
# The calls of the package's README, as they stand.
cp "$examples/tRNA.predicted.dbn" .
sed -n '/^```js$/,/^```$/p' node_modules/ribomorph/README.md | sed '1d;$d' >readme.cjs
node readme.cjs >readme.out
"$program" --if auto -i tRNA.ct --of 21 --values <(printf '1 0.1\n2 0.9\n') --highlight 10-20 >expected.svg
status=0
if [ "$(head -1 readme.out)" != "$(cat expected.7)" ] || [ "$(sed -n 2p readme.out)" != 0.5238095238095238 ] ||
  ! cmp -s tRNA.svg expected.svg; then
  echo "the README's calls gave:"
  head -c 600 readme.out
  status=1
fi
for pair in "cjs.7 expected.7" "cjs.19 expected.19" "cjs.21 expected.21" "cjs.bad expected.bad" "mjs.7 expected.7"; do
  set -- $pair
  if ! cmp -s "$1" "$2"; then
    echo "$1 differs from the native program's output:"
    diff "$2" "$1" | head -20 || true
    status=1
  fi
done
[ $status = 0 ] && echo "the package installed offline from $(basename "$packed") converts as the program"
exit $status
