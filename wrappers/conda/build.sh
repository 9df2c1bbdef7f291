#!/usr/bin/env bash
# conda-build's build step: CI's build and test (.ci/run, the README's test
# command) in the source folder, then the install into the environment.
# The tests that read the shared data folder beside a clone are left out:
# a release archive has none.
set -euo pipefail
cmake -S . -B build-test -DRIBOMORPH_WERROR=ON -DCMAKE_INSTALL_PREFIX="$PREFIX"
cmake --build build-test -j"${CPU_COUNT:-2}"
ctest --test-dir build-test -j"${CPU_COUNT:-2}" --output-on-failure -LE shared_data
cmake --install build-test
