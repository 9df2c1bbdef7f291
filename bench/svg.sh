#!/usr/bin/env bash
# Benchmark of the drawings: the arc diagram (--of 22) and the radiate layout
# (--of 21) of the genome-wide SARS-CoV-2 models of the shared data folder,
# beside the bracket line (--of 7) of the same CT input, which reads the
# same file and writes almost nothing; then the radiate layout of a 16S and
# a 23S rRNA (RNA STRAND CRW_00110 and CRW_00492) beside their bracket line.
# Wall time of the whole process, best of five runs, peak memory and the
# size of the SVG written.
#
#   bench/svg.sh [BUILD_FOLDER] [DATA_FOLDER] [RRNA_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
data="${2:-$here/../../shared/data/rna/structures/long}"
rrna="${3:-$here/../../shared/data/rna/structures/rnastrand}"
program="$build/ribomorph"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# shellcheck source=best.sh
. "$here/best.sh"

printf "%-32s %-28s %10s %10s %12s\n" "model" "conversion" "ms" "KB" "bytes"
read -r t m s <<<"$(best /bin/true)"
printf "%-32s %-28s %10s %10s %12s\n" "-" "/bin/true" "$t" "$m" "-"
for model in "$data"/*.ct; do
    name="$(basename "$model" .ct)"
    for of in 7 22 21; do
        case $of in
            7) what="bracket line (--of 7)" ;;
            22) what="arc diagram (--of 22)" ;;
            21) what="radiate layout (--of 21)" ;;
        esac
        read -r t m s <<<"$(best "$program" --if 4 -i "$model" --of "$of")"
        printf "%-32s %-28s %10s %10s %12s\n" "$name" "$what" "$t" "$m" "$s"
    done
done
for entry in CRW_00110 CRW_00492; do
    [ -f "$rrna/$entry.bpseq" ] || continue
    for of in 7 21; do
        case $of in
            7) what="bracket line (--of 7)" ;;
            21) what="radiate layout (--of 21)" ;;
        esac
        read -r t m s <<<"$(best "$program" --if 9 -i "$rrna/$entry.bpseq" --of "$of" --notation dotbracket)"
        printf "%-32s %-28s %10s %10s %12s\n" "$entry" "$what" "$t" "$m" "$s"
    done
done
