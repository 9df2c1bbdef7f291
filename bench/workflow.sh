#!/usr/bin/env bash
# The workflow (workflow/Snakefile) over many small structure files: for
# each count, COUNT files of 80 positions (bench/generate.py files: CT,
# BPSEQ, folding records and bracket notation in turn, 1,000 a folder), the
# default formats (dot-bracket, BPSEQ, SVG), 6 jobs at a time:
#   - the manifest (listing the files and the formats) and then the graph of
#     jobs (snakemake -n once the manifest is made), in seconds;
#   - the whole local run (snakemake -j6), in files per second, beside the
#     same five runs of ribomorph per file under xargs -P 6 without
#     Snakemake or Python (the floor the program sets);
#   - with --slurm (as root): the same run through the Slurm profile on a
#     one-node Slurm of 6 CPUs (tests/workflow/localslurm.sh), in chunks of
#     CHUNK files (default 1,000; a job is one sbatch and one Snakemake start
#     on the node).
# Every run's summary must equal the local one's.
# Usage: bench/workflow.sh BUILD_FOLDER [--slurm] [--chunk CHUNK] [COUNT...]
#        (default counts: 20000 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
ribomorph=$(cd "$1" && pwd)/ribomorph
shift
slurm=no chunk=1000 counts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --slurm) slurm=yes ;;
    --chunk) chunk=$2; shift ;;
    *) counts+=("$1") ;;
  esac
  shift
done
[ ${#counts[@]} -gt 0 ] || counts=(20000 100000)
out=$(mktemp -d)
cleanup() {
  [ "$slurm" = no ] || "$source_dir/tests/workflow/localslurm.sh" stop "$out/slurm" || true
  rm -rf "$out"
}
trap cleanup EXIT
if [ "$slurm" = yes ]; then
  "$source_dir/tests/workflow/localslurm.sh" start "$out/slurm" 6
  export SLURM_CONF="$out/slurm/slurm.conf"
fi

seconds() { # seconds COMMAND...: the wall time of the command
  local start=$EPOCHREALTIME
  "$@" >>"$out/log" 2>&1 || { tail -20 "$out/log"; echo "failed: $*" >&2; exit 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}
workflow() { # workflow FOLDER [words]: the workflow on the files in FOLDER
  local folder=$1
  shift
  snakemake -s "$source_dir/workflow/Snakefile" --directory "$out/$folder" --quiet "$@" \
    --config input="$out/files" ribomorph="$ribomorph"
}
workflow_chunked() {
  local folder=$1
  shift
  snakemake -s "$source_dir/workflow/Snakefile" --directory "$out/$folder" --quiet "$@" \
    --config input="$out/files" ribomorph="$ribomorph" chunk_size="$chunk"
}
# The five runs the workflow makes of a file, without the workflow.
floor() {
  find "$out/files" -type f -print0 | xargs -0 -P 6 -n 250 sh -c '
    r=$0
    for f; do
      "$r" -i "$f" --if auto --verbose 1 --of 12
      "$r" -i "$f" --if auto --of 23 --compare "$f" --nested
      "$r" -i "$f" --if auto --of 20 --notation dotbracket || "$r" -i "$f" --if auto --of 2 --notation dotbracket
      "$r" -i "$f" --if auto --of 19
      "$r" -i "$f" --if auto --of 21
    done >/dev/null 2>&1' "$ribomorph"
}

printf '%8s  %10s  %8s  %22s  %22s  %s\n' files manifest "DAG" "local (-j6)" "floor (xargs -P 6)" \
  "$([ "$slurm" = yes ] && echo "Slurm, chunks of $chunk")"
for count in "${counts[@]}"; do
  rm -rf "$out/files" "$out/local" "$out/slurm-run"
  python3 "$here/generate.py" "$out" files "$count" 80
  manifest=$(seconds workflow local -j1 --until manifest)
  dag=$(seconds workflow local -n)
  rm -rf "$out/local"
  local_s=$(seconds workflow local -j6)
  floor_s=$(seconds floor)
  line=$(printf '%8d  %8s s  %6s s  %7s s %6.0f files/s  %7s s %6.0f files/s' "$count" "$manifest" "$dag" \
    "$local_s" "$(awk -v n="$count" -v t="$local_s" 'BEGIN { print n / t }')" \
    "$floor_s" "$(awk -v n="$count" -v t="$floor_s" 'BEGIN { print n / t }')")
  if [ "$slurm" = yes ]; then
    slurm_s=$(seconds workflow_chunked slurm-run --profile "$source_dir/workflow/profiles/slurm" -j6)
    cmp "$out/local/results/summary.tsv" "$out/slurm-run/results/summary.tsv" ||
      { echo "the summary through Slurm differs" >&2; exit 1; }
    line+=$(printf '  %7s s %6.0f files/s' "$slurm_s" "$(awk -v n="$count" -v t="$slurm_s" 'BEGIN { print n / t }')")
  fi
  echo "$line"
done
