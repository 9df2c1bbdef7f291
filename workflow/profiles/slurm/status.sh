#!/usr/bin/env bash
# Snakemake's --cluster-status for Slurm: prints running, success or failed
# for the job id given. It asks sacct where accounting is kept, else
# scontrol (which knows a job until MinJobAge after its end). A job that
# ended any other way than COMPLETED, or that waits for a reason that never
# clears, is failed, and its state, reason and the end of its log go to
# standard error, which Snakemake shows.
set -uo pipefail
job=$1

# A pending job that these reasons hold will never start: it is cancelled.
never_starts='^(BadConstraints|PartitionNodeLimit|PartitionTimeLimit|InvalidAccount|InvalidQOS|AccountNotAllowed|QOSMax[A-Za-z]*PerJob[A-Za-z]*|DependencyNeverSatisfied)$'

state="" reason="" code="" log=""
if line=$(sacct -j "$job" -X -n -P -o State,ExitCode,Reason 2>/dev/null) && [ -n "$line" ]; then
  IFS='|' read -r state code reason <<<"${line%%$'\n'*}"
  state=${state%% *}
else
  if ! line=$(scontrol show job -o "$job" 2>&1); then
    case "$line" in
      *"Invalid job id"*)
        echo "Slurm job $job: Slurm no longer knows it (ended more than MinJobAge ago, or lost)" >&2
        echo failed
        ;;
      *)
        # The controller does not answer now: asked again at the next check.
        echo running
        ;;
    esac
    exit 0
  fi
  for word in $line; do
    case "$word" in
      JobState=*) state=${word#JobState=} ;;
      Reason=*) reason=${word#Reason=} ;;
      ExitCode=*) code=${word#ExitCode=} ;;
      StdOut=*) log=${word#StdOut=} ;;
    esac
  done
fi

case "$state" in
  COMPLETED)
    echo success
    ;;
  PENDING)
    if [[ "$reason" =~ $never_starts ]]; then
      scancel "$job" 2>/dev/null
      echo "Slurm job $job cannot start ($reason): cancelled" >&2
      echo failed
    else
      echo running
    fi
    ;;
  RUNNING | CONFIGURING | COMPLETING | SUSPENDED | REQUEUED | REQUEUE_HOLD | REQUEUE_FED | RESIZING | SIGNALING | STAGE_OUT | STOPPED)
    echo running
    ;;
  *)
    echo "Slurm job $job: $state, exit code ${code:-unknown}, reason ${reason:-none}" >&2
    if [ -n "$log" ] && [ -f "$log" ]; then
      # What the job said after Snakemake started its rule, without
      # Snakemake's indented details.
      echo "from its log $log:" >&2
      awk '/^(local)?rule /{said = ""; next} /^[ \t]/ || /^$/ {next} {said = said "  " $0 "\n"}
        END {printf "%s", said}' "$log" | tail -n 10 >&2
    fi
    echo failed
    ;;
esac
