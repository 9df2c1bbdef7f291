#!/usr/bin/env bash
# Benchmark of the drawings: CPU time (user and system) of the radiate layout
# (--of 21) of generated structures (a 10,000-position nested structure
# shaped like a folded random sequence, a single domain of 30,000 positions,
# 32,000 positions of random pairs, most of them crossing) and of the 16S
# and 23S rRNAs (RNA STRAND CRW_00110 and CRW_00492) beside /bin/true, and of
# the genome-wide SARS-CoV-2 models in the radiate layout, as an arc diagram
# (--of 22) and as a bracket line (--of 7) beside cat of the same CT file;
# then the radiate layout of generated structures from 1,000 to 1,000,000
# positions (100,000 with --quick), each beside cat of its input, with the
# growth of the time against n log n. Paired runs, medians (bench/paired.sh).
#
#   bench/svg.sh [BUILD_FOLDER] [DATA_FOLDER] [RRNA_FOLDER] [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quick=0
args=()
for a in "$@"; do
    if [ "$a" = "--quick" ]; then quick=1; else args+=("$a"); fi
done
build="${args[0]:-$here/../build}"
data="${args[1]:-$here/../../shared/data/rna/structures/long}"
rrna="${args[2]:-$here/../../shared/data/rna/structures/rnastrand}"
program="$build/ribomorph"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# shellcheck source=paired.sh
. "$here/paired.sh"

row() {  # row LABEL POSITIONS BESIDE "MS_A MS_B RATIO EXIT"
    local ms_a ms_b ratio code
    read -r ms_a ms_b ratio code <<<"$4"
    printf "%-44s %9s %10.1f ms | %-10s %7.2f ms | %8.1fx%s\n" "$1" "$2" "$ms_a" "$3" "$ms_b" "$ratio" \
        "$([ "$code" = 0 ] || echo "  exit $code")"
}

read -r t_true _ <<<"$(paired 21 /bin/true -- /bin/true)"
read -r t_version _ <<<"$(paired 21 "$program" --version -- /bin/true)"
echo "starting a process (/bin/true): $t_true ms CPU; ribomorph --version: $t_version ms CPU"
printf "%-44s %9s %13s | %-10s %10s | %9s\n" "drawing" "positions" "ribomorph" "beside" "" "ratio"

python3 "$here/generate.py" "$out" fold 10000
python3 "$here/generate.py" "$out" domain 30000
python3 "$here/generate.py" "$out" pairs 32000
row "radiate, generated nested (fold 10000)" 10000 /bin/true \
    "$(paired 11 "$program" --if 2 -i "$out/f10000.bracket" --of 21 -- /bin/true)"
row "radiate, generated single domain" 30000 /bin/true \
    "$(paired 11 "$program" --if 2 -i "$out/d30000.bracket" --of 21 -- /bin/true)"
row "radiate, generated random pairs" 32000 /bin/true \
    "$(paired 11 "$program" --if 9 -i "$out/p32000.bpseq" --of 21 -- /bin/true)"
for entry in CRW_00110 CRW_00492; do
    [ -f "$rrna/$entry.bpseq" ] || continue
    n=$(grep -c '^[0-9]' "$rrna/$entry.bpseq")
    row "radiate, $entry" "$n" /bin/true \
        "$(paired 21 "$program" --if 9 -i "$rrna/$entry.bpseq" --of 21 -- /bin/true)"
done
for model in "$data"/*.ct; do
    [ -f "$model" ] || continue
    name="$(basename "$model" .ct)"
    n=$(head -1 "$model" | awk '{ print $1 }')
    for of in 21 22 7; do
        case $of in
            21) what="radiate" ;;
            22) what="arc diagram" ;;
            7) what="bracket line" ;;
        esac
        row "$what, ${name:0:30}" "$n" "cat input" \
            "$(paired 11 "$program" --if 4 -i "$model" --of "$of" -- cat "$model")"
    done
done

echo
echo "radiate layout of generated structures, by size (fold: nested as a folded random sequence; domain: the same closed by one helix)"
printf "%-8s %9s %10s %11s %10s %9s   %s\n" "kind" "positions" "ms" "us/base" "cat ms" "ratio" "growth / n log n from 1,000"
sizes=(1000 3000 10000 30000 100000 300000 1000000)
[ $quick = 1 ] && sizes=(1000 3000 10000 30000 100000)
for kind in fold domain; do
    first=""
    for n in "${sizes[@]}"; do
        python3 "$here/generate.py" "$out" "$kind" "$n"
        file="$out/${kind:0:1}$n.bracket"
        reps=$([ "$n" -le 30000 ] && echo 11 || ([ "$n" -le 300000 ] && echo 5 || echo 3))
        read -r ms cat_ms ratio code <<<"$(paired "$reps" "$program" --if 2 -i "$file" --of 21 -- cat "$file")"
        [ -n "$first" ] || first="$ms"
        growth=$(awk -v t="$ms" -v t0="$first" -v n="$n" 'BEGIN { printf "%.2f", (t / t0) / (n * log(n) / (1000 * log(1000))) }')
        printf "%-8s %9d %10.1f %11.2f %10.2f %8.1fx   %s%s\n" "$kind" "$n" "$ms" "$(awk -v t="$ms" -v n="$n" 'BEGIN { print 1000 * t / n }')" \
            "$cat_ms" "$ratio" "$growth" "$([ "$code" = 0 ] || echo "  exit $code")"
        rm -f "$file"
    done
done
