#!/usr/bin/env bash
# Benchmark of the data on the drawings: the radiate layout (--of 21) and
# the arc diagram (--of 22) of the E. coli 16S rRNA (RNA STRAND CRW_00110 of
# the shared data folder) without and with its 1M7 SHAPE reactivities
# (--values, the copy in tests/data/probing) and a highlighted range, beside
# cat of the same structure file. Wall time of the whole process, best of
# five runs, and the size of the SVG written.
#
#   bench/values.sh [BUILD_FOLDER] [RRNA_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rrna="${2:-$here/../../shared/data/rna/structures/rnastrand}"
program="$build/ribomorph"
structure="$rrna/CRW_00110.bpseq"
values="$here/../tests/data/probing/ecoli_16S_1m7.shape"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# shellcheck source=best.sh
. "$here/best.sh"

printf "%-44s %10s %12s\n" "conversion" "ms" "bytes"
read -r t _ s <<<"$(best cat "$structure")"
printf "%-44s %10s %12s\n" "cat of the 16S BPSEQ" "$t" "$s"
for of in 21 22; do
    read -r t0 _ s0 <<<"$(best "$program" --if 9 -i "$structure" --of $of)"
    printf "%-44s %10s %12s\n" "--of $of" "$t0" "$s0"
    read -r t1 _ s1 <<<"$(best "$program" --if 9 -i "$structure" --of $of --values "$values" --highlight 500-545)"
    printf "%-44s %10s %12s\n" "--of $of --values --highlight" "$t1" "$s1"
    awk -v a="$t1" -v b="$t0" -v of="$of" 'BEGIN { printf "  with values / without, --of %s: %.2f\n", of, a / b }'
done
