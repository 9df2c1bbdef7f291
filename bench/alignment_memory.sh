#!/usr/bin/env bash
# Peak memory of the alignment conversions on a large generated alignment
# (about 2 GB at the default 40,000 rows x 50,000 columns; written into a
# temporary folder under /tmp and deleted at the end), as aligned FASTA and
# as Stockholm in blocks of 1,000 columns, beside cat of the same file.
# Prints wall time, maximum resident set size (/usr/bin/time) and the peak
# above what `ribomorph --version` takes, per byte of the input file.
#
#   bench/alignment_memory.sh [BUILD_FOLDER] [ROWS COLUMNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rows="${2:-40000}"
cols="${3:-50000}"
program="$build/ribomorph"
data="$(mktemp -d /tmp/ribomorph-alignment-bench.XXXXXX)"
trap 'rm -rf "$data"' EXIT

python3 "$here/generate.py" "$data" big "$rows" "$cols"
base="$data/b${rows}x${cols}"
fasta="$base.fa"
sto="$base.sto"
structure="$base.bracket"
pp="$base.pp.sto"

measure() {  # stdin-file, command... -> "seconds KB" ("- -" when it failed, its message on standard error)
    local input="$1"; shift
    if /usr/bin/time -o "$data/time.txt" -f "%e %M" "$@" <"$input" >/dev/null 2>"$data/err.txt"; then
        tail -1 "$data/time.txt"
    else
        echo "failed: $*" >&2
        cat "$data/err.txt" >&2
        echo "- -"
    fi
}

read -r _ startKb <<<"$(measure /dev/null "$program" --version)"
printf "alignment: %s rows x %s columns; FASTA %s bytes, Stockholm %s bytes; half the rows with #=GR PP lines: %s bytes; ribomorph --version: %s KB\n" \
    "$rows" "$cols" "$(stat -c %s "$fasta")" "$(stat -c %s "$sto")" "$(stat -c %s "$pp")" "$startKb"
printf "%-58s %9s %10s %14s %8s\n" "conversion" "seconds" "peak KB" "bytes per byte" "x cat"

row() {  # label, file the command reads (for size and cat), stdin-file, args...
    local label="$1" file="$2" input="$3"; shift 3
    read -r catSeconds _ <<<"$(measure "$file" cat)"
    read -r seconds kb <<<"$(measure "$input" "$program" "$@")"
    local size
    size=$(stat -c %s "$file")
    if [ "$kb" = "-" ]; then
        printf "%-58s %9s\n" "$label" "failed"
        return
    fi
    printf "%-58s %9s %10s %14s %8s\n" "$label" "$seconds" "$kb" \
        "$(awk -v k="$kb" -v s="$startKb" -v n="$size" 'BEGIN { printf "%.6f", (k - s) * 1024 / n }')" \
        "$(awk -v a="$seconds" -v b="$catSeconds" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')"
}

row "FASTA --collapse 1 --of 17" "$fasta" /dev/null --if 2 -i "$structure" -a "$fasta" --collapse 1 --of 17
row "FASTA --wc 1 --of 11" "$fasta" /dev/null --if 2 -i "$structure" -a "$fasta" --wc 1 --of 11
row "FASTA --consensus 0.5 --of 10" "$fasta" /dev/null --if 2 -i "$structure" -a "$fasta" --consensus 0.5 --of 10
row "FASTA --collapse 1 --of 13" "$fasta" /dev/null --if 2 -i "$structure" -a "$fasta" --collapse 1 --of 13
row "Stockholm input (--if 10) --of 10" "$sto" /dev/null --if 10 -i "$sto" --of 10
row "Stockholm input (--if 10) --of 13" "$sto" /dev/null --if 10 -i "$sto" --of 13
row "Stockholm input (--if 10) --collapse 1 --of 17" "$sto" /dev/null --if 10 -i "$sto" --collapse 1 --of 17
row "Stockholm -a, --consensus 0.5 --of 10" "$sto" /dev/null --if 2 -i "$structure" -a "$sto" --consensus 0.5 --of 10
row "Stockholm to Stockholm (--if 10 --of 11)" "$sto" /dev/null --if 10 -i "$sto" --of 11
row "Stockholm with #=GR lines to Stockholm (--if 10 --of 11)" "$pp" /dev/null --if 10 -i "$pp" --of 11
row "Stockholm with #=GR lines, --collapse 1 --of 11" "$pp" /dev/null --if 10 -i "$pp" --collapse 1 --of 11
row "held: FASTA from standard input, --collapse 1 --of 17" "$fasta" "$fasta" --if 2 -i "$structure" -a - --collapse 1 --of 17
row "held: Stockholm from standard input, --of 10" "$sto" "$sto" --if 10 -i - --of 10
