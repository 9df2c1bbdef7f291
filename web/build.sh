#!/usr/bin/env bash
# The WebAssembly build with Debian's emscripten, offline: the program for
# node, the module of the JavaScript interface, the page and the npm package
# (web/README.md), in BUILD (default build-web). NATIVE (default build-test)
# is the native build whose program and case runner the WebAssembly build's
# tests compare with: `ctest --test-dir BUILD` runs them.
#
# Nothing is downloaded: Debian's emscripten comes with its system libraries
# built, in a frozen cache that emcc never writes (a missing library fails
# the build instead of being fetched). Where the cache is not where the
# configuration says, EM_CACHE names another.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-web}"
native="${2:-build-test}"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DRIBOMORPH_NATIVE_BUILD="$(realpath -m "$native")"
cmake --build "$build" -j"${RIBOMORPH_JOBS:-6}"
