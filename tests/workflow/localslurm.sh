#!/usr/bin/env bash
# A one-node Slurm on this machine, for the workflow's cluster check and its
# benchmark: munged, slurmctld and slurmd of Debian's munge and slurm-wlm,
# with their key, configuration, state, sockets and logs in one folder, on
# ports found free, so that nothing of the machine's own setup is used or
# changed. Needs root (the daemons and the jobs run as root).
#   localslurm.sh start FOLDER [CPUS]   starts them and waits until the node
#                                       is idle; then SLURM_CONF=FOLDER/slurm.conf
#                                       makes sbatch, squeue and scancel use it
#   localslurm.sh stop FOLDER           stops what start started, by its pid files
set -euo pipefail

usage() {
  echo "usage: $0 start FOLDER [CPUS] | stop FOLDER" >&2
  exit 2
}
[ $# -ge 2 ] || usage
folder=$(realpath -m "$2")

# A TCP port nobody listens on.
free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop() {
  local name pid
  for name in slurmd slurmctld munged; do
    [ -f "$folder/$name.pid" ] || continue
    pid=$(cat "$folder/$name.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$folder/$name.pid"
  done
}

start() {
  local cpus=$1 node
  node=$(hostname -s)
  mkdir -p "$folder/munge" "$folder/state" "$folder/spool" "$folder/log"
  chmod 700 "$folder/munge"
  head -c 1024 /dev/urandom >"$folder/munge/munge.key"
  chmod 400 "$folder/munge/munge.key"
  munged --force --key-file="$folder/munge/munge.key" --socket="$folder/munge/socket" \
    --pid-file="$folder/munged.pid" --log-file="$folder/log/munged.log" \
    --seed-file="$folder/munge/seed"
  cat >"$folder/slurm.conf" <<EOF
ClusterName=ribomorphcheck
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$folder/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/log/slurmctld.log
SlurmdLogFile=$folder/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/backfill
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
ReturnToService=2
MinJobAge=600
KillWait=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=8000 State=UNKNOWN
PartitionName=check Nodes=$node Default=YES MaxTime=1440 State=UP
EOF
  export SLURM_CONF="$folder/slurm.conf"
  slurmctld -i
  slurmd
  for _ in $(seq 100); do
    if [ "$(sinfo -h -o %T 2>/dev/null)" = idle ]; then
      return 0
    fi
    sleep 0.2
  done
  echo "the Slurm node did not come up; see $folder/log" >&2
  sinfo >&2 || true
  return 1
}

case "$1" in
  start) start "${3:-4}" || { stop; exit 1; } ;;
  stop) stop ;;
  *) usage ;;
esac
