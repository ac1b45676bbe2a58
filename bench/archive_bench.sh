#!/usr/bin/env bash
# skarvel-repair archive throughput on a generated clean mbox: a byte map
# (high-bit-clear) and auto, on 1 and 2 threads, then the same archive as a
# 4-task Slurm job array on a one-node cluster (root only). Prints wall time,
# CPU time and MB/s for each, and the load average around the runs. The
# throughput runs write to /dev/null (the repair itself); the -j 2 runs are
# timed once more writing a real file, flushed to disk, as the Slurm runs do.
#
#   bench/archive_bench.sh path/to/skarvel-repair [MB for the byte map, default 400]
#                          [MB for auto, default 20]
set -euo pipefail
BIN=$(realpath "$1")
MB=${2:-400}
AUTO_MB=${3:-20}
RUNS=${RUNS:-3}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /tmp/skarvel-archive-bench.XXXXXX)
cleanup() {
    [ -d "$WORK/cluster" ] && bash "$ROOT/scripts/slurm/local-cluster.sh" stop "$WORK/cluster" >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

python3 "$ROOT/tools/gen_archive.py" "$WORK/big.mbox" --megabytes "$MB" --seed 11
python3 "$ROOT/tools/gen_archive.py" "$WORK/small.mbox" --megabytes "$AUTO_MB" --seed 12
cat "$WORK/big.mbox" "$WORK/small.mbox" >/dev/null  # into the page cache

# best-of-RUNS: prints "wall cpu" seconds of the fastest run
best() {
    local best_wall=999999 best_cpu=0 wall user sys
    local TIMEFORMAT='%R %U %S'
    for _ in $(seq "$RUNS"); do
        { time "$@" >/dev/null 2>&1; } 2>"$WORK/time"
        read -r wall user sys <"$WORK/time"
        if awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
            best_wall=$wall
            best_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
        fi
    done
    echo "$best_wall $best_cpu"
}

report() {  # report LABEL BYTES WALL CPU
    awk -v l="$1" -v b="$2" -v w="$3" -v c="$4" 'BEGIN {
        printf "%-34s %7.2f s wall %7.2f s cpu  %8.1f MB/s  %8.1f MB/s per cpu-second\n",
               l, w, c, b / 1e6 / w, b / 1e6 / c }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)   cores: $(nproc)"
big=$(stat -c %s "$WORK/big.mbox")
small=$(stat -c %s "$WORK/small.mbox")
declare -A wall
for j in 1 2; do
    read -r w c <<<"$(best "$BIN" archive high-bit-clear "$WORK/big.mbox" -o /dev/null -j $j --quiet)"
    wall[hbc$j]=$w
    [ $j = 2 ] && wall[hbc2null]=$w
    report "high-bit-clear -j $j" "$big" "$w" "$c"
done
for j in 1 2; do
    read -r w c <<<"$(best "$BIN" archive auto "$WORK/small.mbox" -o /dev/null -j $j --quiet)"
    wall[auto$j]=$w
    report "auto -j $j" "$small" "$w" "$c"
done
read -r w c <<<"$(best "$BIN" archive high-bit-clear "$WORK/big.mbox" -o "$WORK/single.out" -j 2 --quiet)"
wall[hbc2]=$w
report "high-bit-clear -j 2 to a file" "$big" "$w" "$c"
read -r w c <<<"$(best "$BIN" archive auto "$WORK/small.mbox" -o "$WORK/single.out" -j 2 --quiet)"
wall[auto2f]=$w
report "auto -j 2 to a file" "$small" "$w" "$c"
awk -v a="${wall[hbc1]}" -v b="${wall[hbc2null]}" -v c="${wall[auto1]}" -v d="${wall[auto2]}" \
    'BEGIN { printf "-j 2 speed-up: high-bit-clear %.2fx, auto %.2fx\n", a / b, c / d }'

if [ "$(id -u)" -ne 0 ] || ! command -v slurmd >/dev/null; then
    echo "Slurm: skipped (needs root and slurm-wlm)"
else
    t0=$(date +%s.%N)
    export SLURM_CONF
    SLURM_CONF=$(bash "$ROOT/scripts/slurm/local-cluster.sh" start "$WORK/cluster")
    t1=$(date +%s.%N)
    cd "$WORK"
    # A job array that does nothing but the merge's bookkeeping: what the
    # scheduler itself costs, to set against the real run.
    slurm_run() {  # slurm_run COMMAND... ; prints seconds from submit to merged output
        rm -rf out.mbox out.mbox.shards out.mbox.report.jsonl
        local s e
        s=$(date +%s.%N)
        SKARVEL_REPAIR=$BIN sbatch --quiet --array=1-4 "$ROOT/scripts/slurm/repair-archive.sbatch" \
            "$@"
        while ! { [ -f out.mbox ] && [ ! -d out.mbox.shards ] && [ -z "$(squeue -h)" ]; }; do
            sleep 0.05
        done
        e=$(date +%s.%N)
        awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
    }
    head -c 0 /dev/null >empty.mbox
    overhead=$(slurm_run empty.mbox out.mbox high-bit-clear)
    run=$(slurm_run big.mbox out.mbox high-bit-clear)
    auto=$(slurm_run small.mbox out.mbox auto)
    awk -v up="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v o="$overhead" -v r="$run" \
        -v a="$auto" -v j2="${wall[hbc2]}" -v aj2="${wall[auto2f]}" -v b="$big" -v s="$small" 'BEGIN {
        printf "Slurm cluster start-up %.2f s; empty 4-task array + merge %.2f s\n", up, o
        printf "Slurm 4-task high-bit-clear + merge %.2f s (%.1f MB/s); -j 2 + scheduler %.2f s; ratio %.2f\n",
               r, b / 1e6 / r, j2 + o, r / (j2 + o)
        printf "Slurm 4-task auto + merge %.2f s (%.1f MB/s); -j 2 + scheduler %.2f s; ratio %.2f\n",
               a, s / 1e6 / a, aj2 + o, a / (aj2 + o) }'
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
