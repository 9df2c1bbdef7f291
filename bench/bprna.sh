#!/usr/bin/env bash
# Benchmark of the bpRNA structure files (--of 24): the .st file of each
# genome-wide SARS-CoV-2 model (tests/data/long, and the shared data folder's
# when it is there) beside cat of the same CT input and beside BPSEQ (--of 19)
# of it; and --all over 1,000 generated folding records to .st beside the
# same records to CT (--of 4), which sets the records rate. Wall time of the
# whole process, best of five runs, peak memory and the size written.
# bpRNA itself takes 2.4 s for such a genome.
#
#   bench/bprna.sh [BUILD_FOLDER] [SHARED_LONG_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
shared="${2:-$here/../../shared/data/rna/structures/long}"
program="$build/ribomorph"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# shellcheck source=best.sh
. "$here/best.sh"

line() {  # input what args...
    local input=$1 what=$2
    shift 2
    read -r t m s <<<"$(best "$@")"
    printf "%-34s %-30s %10s %10s %12s\n" "$input" "$what" "$t" "$m" "$s"
}

printf "%-34s %-30s %10s %10s %12s\n" "input" "conversion" "ms" "KB" "bytes"
line "-" "/bin/true" /bin/true
models=("$here/../tests/data/long/SARS-CoV-2_Lan2022_Vero.ct")
if [ -f "$shared/SARS-CoV-2_Huston2021.ct" ]; then
    models+=("$shared/SARS-CoV-2_Huston2021.ct")
fi
for model in "${models[@]}"; do
    name="$(basename "$model" .ct)"
    line "$name" "cat" cat "$model"
    line "$name" "BPSEQ (--of 19)" "$program" --if 4 -i "$model" --of 19
    line "$name" ".st (--of 24)" "$program" --if 4 -i "$model" --of 24
done
python3 "$here/generate.py" "$out" records 1000 80
line "1000 folding records" "--all to CT (--of 4)" "$program" --if auto --all -i "$out/r1000.rnafold" --of 4
line "1000 folding records" "--all to .st (--of 24)" "$program" --if auto --all -i "$out/r1000.rnafold" --of 24
