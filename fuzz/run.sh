#!/usr/bin/env bash
# Builds the libFuzzer targets of ribomorph (clang, ASan+UBSan) and runs each
# for a short time from its seed corpus. Any finding (crash, sanitizer report,
# leak, timeout, out-of-memory) makes the script fail.
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_FOLDER]
#
# Exit codes: 0 no finding; 1 a finding (its reproducer is under
# BUILD_FOLDER/findings/TARGET/); 2 the targets could not be built.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-6}"
build="${2:-$here/../build-fuzz}"

# The targets run side by side, as many at once as there are cores (at most
# 8, each may take up to 4 GB), each for the full time given.
jobs="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "$jobs" -gt 8 ] && jobs=8
[ "$jobs" -lt 1 ] && jobs=1

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; install clang (and libclang-rt-14-dev) to fuzz" >&2
  exit 2
fi
if ! cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >"$build.log" 2>&1 ||
   ! cmake --build "$build" -j"$jobs" >>"$build.log" 2>&1; then
  echo "fuzz: the targets could not be built (see $build.log)" >&2
  exit 2
fi

run_target() {
  local target="$1" name corpus findings seeds
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  seeds="$here/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" $seeds \
       >"$build/$name.log" 2>&1; then
    echo 0 >"$build/$name.status"
  else
    echo 1 >"$build/$name.status"
  fi
}

targets=()
for target in "$build"/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] && targets+=("$target")
done
echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  rm -f "$build/$(basename "$target").status"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  echo "== $name: $seconds s"
  if [ "$(cat "$build/$name.status" 2>/dev/null)" != 0 ]; then
    echo "fuzz: FINDING in $name (see $build/$name.log and $build/findings/$name/)" >&2
    tail -n 30 "$build/$name.log" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units' "$build/$name.log" | sed "s/^/   /"
done
exit $status
