#!/usr/bin/env bash
# Benchmarks of ribomorph: generated structures of 1,000 to 30,000 (and
# 100,000) positions and alignments up to 2,000 rows by 3,000 columns.
# Prints wall time and peak memory (maximum resident set size from
# /usr/bin/time) of each conversion,
# for ribomorph and for ribomorph_reference (the dense-matrix way that came
# before), which is stopped after a time limit. "-" marks a run that failed
# or ran out of time; CT output of 100,000 positions fails by the format's
# own limit of 99,999 lines.
#
#   bench/run.sh [BUILD_FOLDER] [LIMIT_SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
limit="${2:-60}"
fast="$build/ribomorph"
reference="$build/tests/ribomorph_reference"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

measure() {  # program, args... -> "milliseconds KB" ("- -" when it failed or ran out of time)
    local report="$data/time.txt" start end
    start=$EPOCHREALTIME
    if timeout "$limit" /usr/bin/time -o "$report" -f "%M" "$@" >/dev/null 2>/dev/null; then
        end=$EPOCHREALTIME
        echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }') $(tail -1 "$report")"
    else
        echo "- -"
    fi
}

row() {  # label, args...
    local label="$1"; shift
    read -r t m <<<"$(measure "$fast" "$@")"
    read -r rt rm <<<"$(measure "$reference" "$@")"
    local ratio="-"
    if [ "$rt" != "-" ] && [ "$t" != "-" ]; then
        ratio=$(awk -v a="$rt" -v b="$t" 'BEGIN { printf "%.0fx", a / b }')
    fi
    printf "%-44s %9s ms %8s KB | %9s ms %9s KB | %s\n" "$label" "$t" "$m" "$rt" "$rm" "$ratio"
}

printf "%-44s %23s | %23s | %s\n" "conversion" "ribomorph" "before (dense)" "time ratio"
read -r t m <<<"$(measure /bin/true)"
printf "%-44s %9s ms %8s KB |\n" "(starting a process: /bin/true)" "$t" "$m"
for n in 1000 3000 10000 30000 100000; do
    python3 "$here/generate.py" "$data" structure "$n"
    s="$data/s$n"
    row "CT to bracket, n=$n" --if 4 -i "$s.ct" --of 2
    row "bracket to CT, n=$n" --if 2 -i "$s.bracket" -a "$s.fa" --of 4
    row "folding output to CT, n=$n" --if 8 -i "$s.rnafold" --of 4
    row "base-pair list to region list, n=$n" --if 6 -i "$s.bpl" --of 1
    row "region list to bracket, n=$n" --if 1 -i "$s.regions" --length "$n" --of 7
    row "CT to Stockholm, n=$n" --if 4 -i "$s.ct" --of 11
    row "CT to topology, n=$n" --if 4 -i "$s.ct" --of 5
    row "CT to PseudoViewer, n=$n" --if 4 -i "$s.ct" --of 18
    row "CT to MC-Sym, n=$n" --if 4 -i "$s.ct" --of 16
done
for size in "100 300" "500 1000" "2000 3000"; do
    read -r rows cols <<<"$size"
    python3 "$here/generate.py" "$data" alignment "$rows" "$cols"
    a="$data/a${rows}x${cols}"
    row "consensus to Stockholm, ${rows}x${cols}" --if 2 -i "$a.bracket" -a "$a.fa" --consensus 0.3 --of 11
    row "consensus to per-sequence CT, ${rows}x${cols}" --if 2 -i "$a.bracket" -a "$a.fa" --of 9
    row "per-sequence brackets, ${rows}x${cols}" --if 2 -i "$a.bracket" -a "$a.fa" --of 10
    row "collapse onto row 1, ${rows}x${cols}" --if 2 -i "$a.bracket" -a "$a.fa" --collapse 1 --of 7
done
# --all: the records one after the other in one child process (the
# records benchmark, bench/records.py, measures it beside cat); the dense
# reference converts the same records.
for count in 1000 3000 10000; do
    python3 "$here/generate.py" "$data" records "$count" 80
    row "--all, $count folding records to CT" --if auto --all -i "$data/r$count.rnafold" --of 4
done
