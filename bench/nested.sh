#!/usr/bin/env bash
# Benchmark of --nested and of the comparison (--of 23) on the genome-wide
# SARS-CoV-2 models of the shared data folder (and the copy in tests/data):
# the bracket line (--of 7) of each CT input beside the same with --nested,
# and the comparison of each model with the other model (exact and with
# --slip 1). Wall time of the whole process, best of five runs, peak memory.
#
#   bench/nested.sh [BUILD_FOLDER] [DATA_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
data="${2:-$here/../../shared/data/rna/structures/long}"
program="$build/ribomorph"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# shellcheck source=best.sh
. "$here/best.sh"

models=("$data"/*.ct)
printf "%-28s %-40s %8s %8s  %s\n" "model" "run" "ms" "KB" "note"
for model in "${models[@]}"; do
    name="$(basename "$model" .ct)"
    read -r t m _ <<<"$(best "$program" --if 4 -i "$model" --of 7)"
    printf "%-28s %-40s %8s %8s\n" "$name" "bracket line (--of 7)" "$t" "$m"
    read -r t m _ <<<"$(best "$program" --if 4 -i "$model" --of 7 --nested)"
    printf "%-28s %-40s %8s %8s  %s\n" "$name" "bracket line, --nested" "$t" "$m" "$(cat "$out/err.txt")"
done
# The comparison of each model with its own nested subset (written as a
# folding record first), and a made-up worst case for --nested: n pairs
# (i, i + n) that all cross one another, one crossing part.
for model in "${models[@]}"; do
    name="$(basename "$model" .ct)"
    "$program" --if 4 -i "$model" --of 20 --nested --notation dotbracket >"$out/nested.dbn" 2>/dev/null
    for slip in 0 1; do
        read -r t m _ <<<"$(best "$program" --if 8 -i "$out/nested.dbn" --of 23 --compare "$model" --slip "$slip")"
        printf "%-28s %-40s %8s %8s  %s\n" "$name" "its nested subset, --of 23 --slip $slip" "$t" "$m" \
            "$(tail -1 "$out/out.txt" | cut -f 3-7)"
    done
done
for n in 2000 8000; do
    awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf " %d )\t%d\t%d\t1\t0\t\t\n", i, i, i + n }' >"$out/cross.regions"
    read -r t m _ <<<"$(best "$program" -i "$out/cross.regions" --length $((2 * n)) --nested --of 12)"
    printf "%-28s %-40s %8s %8s  %s\n" "made up: $n crossing pairs" "--nested" "$t" "$m" "$(cat "$out/err.txt")"
done
