#!/usr/bin/env bash
# The floating-point reader of the WebAssembly build against the native
# build's, on every number form of the tests: the same result, the same
# number of characters read, the same bits.
# usage: number_forms.sh NATIVE_NUMBER_FORMS WASM_NUMBER_FORMS_JS
set -euo pipefail
native="$1"
wasm="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$native" list >"$work/forms"
"$native" read <"$work/forms" >"$work/native"
node "$wasm" read <"$work/forms" >"$work/wasm"
forms=$(wc -l <"$work/forms")
if [ "$forms" -lt 100 ] || [ "$(wc -l <"$work/wasm")" -ne "$forms" ]; then
  echo "expected a reading of each of $forms forms"
  exit 1
fi
if ! diff "$work/native" "$work/wasm" >"$work/diff"; then
  echo "the WebAssembly build reads these forms otherwise (form: native | wasm):"
  paste -d' ' "$work/forms" "$work/native" "$work/wasm" | awk '$2" "$3" "$4 != $5" "$6" "$7' | head -20
  exit 1
fi
echo "$forms number forms read alike"
