#!/usr/bin/env bash
# The workflow on a real scheduler: starts a one-node Slurm on this machine
# (localslurm.sh, as root), runs the workflow through its Slurm profile
# (workflow/profiles/slurm) and checks that
#   1. its summary equals the local run's byte for byte, on the structures
#      and on a folder of names with commas, braces, quotes, line breaks,
#      tabs and bytes outside UTF-8, a FIFO and a dangling link;
#   2. a job cancelled while it runs (scancel) is submitted again and the
#      run ends with the same summary;
#   3. a job that fails every time ends the run, after its restarts, with
#      its reason (Slurm's state and the end of its log) on the way, and
#      does not wait;
#   4. a job Slurm refuses at submission (more memory than the node has)
#      ends the run with sbatch's reason;
#   5. a job Slurm takes but can never start (more time than the partition
#      allows) is cancelled and ends the run with its reason.
# Slurm and munge are stopped at the end, whatever happened.
# Usage: tests/workflow/slurm_check.sh RIBOMORPH STRUCTURES_FOLDER
# Exit code 0 when all holds; else 1, after a line saying what did not.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 RIBOMORPH STRUCTURES_FOLDER" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
ribomorph=$(realpath "$1")
structures=$(realpath "$2")
profile="$source_dir/workflow/profiles/slurm"
scratch=$(mktemp -d)
cleanup() {
  "$here/localslurm.sh" stop "$scratch/slurm" || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A run that waits for a job that will never end fails here instead.
limit=600

"$here/localslurm.sh" start "$scratch/slurm" 4
export SLURM_CONF="$scratch/slurm/slurm.conf"

fail() {
  echo "slurm check: $*"
  exit 1
}

# snakemake_in NAME PROGRAM CHUNK_SIZE [more words]: the workflow on the
# structures, in the working folder NAME, its output in NAME.log; the exit
# code is Snakemake's.
# The input is $input, the structures unless set otherwise.
input=$structures
snakemake_in() {
  local name=$1 program=$2 chunk=$3
  shift 3
  timeout "$limit" snakemake -s "$source_dir/workflow/Snakefile" --directory "$scratch/$name" \
    --config input="$input" ribomorph="$program" chunk_size="$chunk" "$@" \
    >"$scratch/$name.log" 2>&1
}

snakemake_in local "$ribomorph" 250 -j4 || { cat "$scratch/local.log"; fail "the local run failed"; }
expected="$scratch/local/results/summary.tsv"

# 1. The same summary through Slurm, in chunks of 10 files.
snakemake_in slurm "$ribomorph" 10 --profile "$profile" ||
  { cat "$scratch/slurm.log"; fail "the run through Slurm failed"; }
cmp "$expected" "$scratch/slurm/results/summary.tsv" ||
  fail "the summary through Slurm differs from the local run's"
ls "$scratch/slurm/logs/slurm/"chunk-0-*.log >/dev/null || fail "no Slurm log of chunk 0 in logs/slurm"

# ... and for names with a meaning to Snakemake or a shell, and files that
# are no regular file.
mkdir "$scratch/odd"
for name in 'a,b.bpseq' '{wildcard}.bpseq' $'new\nline.bpseq' $'tab\t.bpseq' $'byte\xff.bpseq' "quote'.bpseq"; do
  cp "$source_dir/examples/tRNA.bpseq" "$scratch/odd/$name"
done
mkfifo "$scratch/odd/pipe.bpseq"
ln -s missing.bpseq "$scratch/odd/dangling.bpseq"
input="$scratch/odd"
snakemake_in odd-local "$ribomorph" 250 -j2 || { cat "$scratch/odd-local.log"; fail "the local run of odd names failed"; }
snakemake_in odd-slurm "$ribomorph" 2 --profile "$profile" ||
  { cat "$scratch/odd-slurm.log"; fail "the run of odd names through Slurm failed"; }
cmp "$scratch/odd-local/results/summary.tsv" "$scratch/odd-slurm/results/summary.tsv" ||
  fail "the summary of odd names through Slurm differs from the local run's"
[ "$(grep -c $'\tok\t' "$scratch/odd-slurm/results/summary.tsv")" = 6 ] ||
  fail "not every odd name converted through Slurm"
input=$structures

# 2. The first conversion of the run waits until its job is cancelled; the
# job submitted again converts as usual.
cat >"$scratch/waiting-ribomorph" <<EOF
#!/bin/sh
if [ "\$1" = -i ] && mkdir "$scratch/waited" 2>/dev/null; then
  touch "$scratch/waiting"
  sleep 300
fi
exec "$ribomorph" "\$@"
EOF
chmod +x "$scratch/waiting-ribomorph"
(
  for _ in $(seq 600); do
    if [ -e "$scratch/waiting" ]; then
      scancel --name=ribomorph-chunk-0
      exit 0
    fi
    sleep 0.2
  done
) &
canceller=$!
snakemake_in cancelled "$scratch/waiting-ribomorph" 250 --profile "$profile" ||
  { cat "$scratch/cancelled.log"; fail "the run with a cancelled job failed"; }
wait "$canceller" || fail "no job was cancelled"
grep -q "Slurm job [0-9]*: CANCELLED" "$scratch/cancelled.log" ||
  { cat "$scratch/cancelled.log"; fail "the status script did not report the cancelled job"; }
grep -q "Trying to restart job" "$scratch/cancelled.log" ||
  { cat "$scratch/cancelled.log"; fail "the cancelled job was not submitted again"; }
cmp "$expected" "$scratch/cancelled/results/summary.tsv" ||
  fail "the summary after a cancelled job differs from the local run's"

# 3. After the manifest the program cannot be run: every chunk job fails.
cat >"$scratch/vanishing-ribomorph" <<EOF
#!/bin/sh
[ "\$1" = --list-formats ] && chmod a-x "\$0"
exec "$ribomorph" "\$@"
EOF
chmod +x "$scratch/vanishing-ribomorph"
if snakemake_in failed "$scratch/vanishing-ribomorph" 250 --profile "$profile"; then
  fail "the run whose jobs fail ended with exit code 0"
fi
[ "$?" -ne 124 ] || fail "the run whose jobs fail was still waiting after $limit s"
for text in "Slurm job [0-9]*: FAILED, exit code 1:0" \
  "Cannot run ribomorph ($scratch/vanishing-ribomorph): Permission denied" \
  "Trying to restart job" "Exiting because a job execution failed"; do
  grep -q "$text" "$scratch/failed.log" || { cat "$scratch/failed.log"; fail "no \"$text\" in the failed run"; }
done

# 4. More memory than the node has: sbatch refuses the job.
if snakemake_in refused "$ribomorph" 250 --profile "$profile" --set-resources chunk:mem_mb=100000000; then
  fail "the run whose jobs Slurm refuses ended with exit code 0"
fi
[ "$?" -ne 124 ] || fail "the run whose jobs Slurm refuses was still waiting after $limit s"
grep -q "sbatch: error: .*[Mm]emory" "$scratch/refused.log" ||
  { cat "$scratch/refused.log"; fail "sbatch's reason is not in the refused run's output"; }

# 5. More time than the partition allows (a day): Slurm takes the job, which
# then waits for ever (PartitionTimeLimit); the status script cancels it.
if snakemake_in unstartable "$ribomorph" 250 --profile "$profile" --set-resources chunk:runtime=2000; then
  fail "the run whose jobs cannot start ended with exit code 0"
fi
[ "$?" -ne 124 ] || fail "the run whose jobs cannot start was still waiting after $limit s"
grep -q "Slurm job [0-9]* cannot start (PartitionTimeLimit): cancelled" "$scratch/unstartable.log" ||
  { cat "$scratch/unstartable.log"; fail "the status script did not say why the job cannot start"; }

echo "slurm check: the summary through Slurm equals the local run's; a cancelled job was retried;" \
  "failed, refused and unstartable jobs ended the run with their reasons"
