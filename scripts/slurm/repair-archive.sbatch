#!/bin/bash
# Repairs an mbox on a Slurm cluster: one array task per shard, then a merge.
#
#   sbatch --array=1-N [--cpus-per-task=C] repair-archive.sbatch INPUT OUTPUT COMMAND [OPTIONS]
#
# Task K repairs shard K/N of INPUT (skarvel-repair archive --shard K/N) into
# OUTPUT.shards/; the first task submits a merge job that starts once every
# task has succeeded, joins the shards into OUTPUT and their reports into
# OUTPUT.report.jsonl, and removes OUTPUT.shards/. INPUT and OUTPUT must lie on
# a file system that every node sees. COMMAND is any archive command
# ("jis", "recover --encoding euc-jp", ...).
# SKARVEL_REPAIR names the program when it is not on PATH.
#SBATCH --job-name=skarvel-archive
#SBATCH --cpus-per-task=1
#SBATCH --output=skarvel-archive-%A_%a.log
set -euo pipefail
bin=${SKARVEL_REPAIR:-skarvel-repair}

if [ "${1:-}" = "--merge" ]; then
    n=$2 output=$3
    parts=$output.shards
    "$bin" archive merge -o "$output" $(seq -f "$parts/%g.mbox" 1 "$n")
    "$bin" archive merge --report "$output.report.jsonl" $(seq -f "$parts/%g.jsonl" 1 "$n")
    rm -rf "$parts"
    exit 0
fi

if [ $# -lt 3 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
    echo "usage: sbatch --array=1-N $0 INPUT OUTPUT COMMAND [OPTIONS]" >&2
    exit 2
fi
input=$1 output=$2
shift 2
k=$SLURM_ARRAY_TASK_ID
n=$SLURM_ARRAY_TASK_COUNT
if [ "$SLURM_ARRAY_TASK_MIN" -ne 1 ] || [ "$SLURM_ARRAY_TASK_MAX" -ne "$n" ]; then
    echo "the array must run 1-N without gaps (--array=1-$n)" >&2
    exit 2
fi
parts=$output.shards
mkdir -p "$parts"
if [ "$k" -eq 1 ]; then
    # The merge waits for the whole array, this task included; sbatch has
    # read this script by the time it returns.
    sbatch --quiet --dependency="afterok:$SLURM_ARRAY_JOB_ID" --kill-on-invalid-dep=yes \
        --job-name=skarvel-archive-merge --output="skarvel-archive-${SLURM_ARRAY_JOB_ID}_merge.log" \
        --cpus-per-task=1 "$0" --merge "$n" "$output"
fi
"$bin" archive "$@" --shard "$k/$n" -j "${SLURM_CPUS_PER_TASK:-1}" --quiet \
    "$input" -o "$parts/$k.mbox" --report "$parts/$k.jsonl"
