#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for tests and benchmarks: munge
# with a fresh key, slurmctld and slurmd on the local host name, everything
# (sockets, state, logs, ports) private to DIR. Needs root; needs no systemd.
#
#   local-cluster.sh start DIR   # prints the SLURM_CONF to export
#   local-cluster.sh stop DIR    # cancels its jobs, stops the daemons it started
#
# start exits 3 when the cluster cannot come up; its logs are in DIR.
set -euo pipefail
cmd=$1
dir=$(realpath -m "$2")

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop() {
    export SLURM_CONF=$dir/slurm.conf
    # Every job here is this cluster's own: none may outlive it.
    if [ -f "$dir/slurmctld.pid.run" ] && command -v scancel >/dev/null; then
        scancel --quiet --partition=local 2>/dev/null || true
        for _ in $(seq 50); do
            [ -z "$(squeue -h 2>/dev/null)" ] && break
            sleep 0.1
        done
    fi
    # Stop the daemons this cluster started, by the process ids it recorded.
    for name in slurmd slurmctld munged; do
        pidfile=$dir/$name.pid.run
        [ -f "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$pidfile"
    done
}

wait_for() {  # wait_for SECONDS COMMAND...
    local limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

if [ "$cmd" = stop ]; then
    stop
    exit 0
fi

mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
chmod 700 "$dir" "$dir/munge"
host=$(hostname -s)
cpus=$(nproc)

# munge: a fresh key that no other cluster shares, its own socket.
dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$dir/munge/munge.key"
socket=$dir/munge/munge.socket
munged --foreground --force --key-file="$dir/munge/munge.key" --socket="$socket" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munged.log" \
    --seed-file="$dir/munge/munged.seed" >>"$dir/munged.log" 2>&1 &
echo $! >"$dir/munged.pid.run"
if ! wait_for 10 test -S "$socket"; then
    echo "munged did not start; see $dir/munged.log" >&2
    stop
    exit 3
fi

cat >"$dir/slurm.conf" <<CONF
ClusterName=skarvel
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
# No systemd and no cgroups: processes are tracked through /proc.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=30
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
CONF
export SLURM_CONF=$dir/slurm.conf

slurmctld -D -i -f "$SLURM_CONF" >>"$dir/slurmctld.log" 2>&1 &
echo $! >"$dir/slurmctld.pid.run"
slurmd -D -f "$SLURM_CONF" -N "$host" >>"$dir/slurmd.log" 2>&1 &
echo $! >"$dir/slurmd.pid.run"

node_up() { sinfo -h -N -o '%T' | grep -Eq '^(idle|mixed|allocated)'; }
if ! wait_for 60 node_up; then
    echo "the Slurm node did not come up; see $dir/slurmctld.log and $dir/slurmd.log" >&2
    sinfo -N >&2 || true
    stop
    exit 3
fi
echo "$SLURM_CONF"
