# A one-node Slurm cluster on this machine runs repair-archive.sbatch as a
# 4-task job array over a generated archive; the merged output and report must
# equal one local run byte for byte. The cluster is stopped however this ends.
#
# Skips (exit 77) only for what this project cannot mend: not root (slurmd
# must be), slurm-wlm / munge not installed (scripts/deps.sh installs them), or
# a machine without a control-group file system (slurmd will not start on one).
# A cluster that does not come up fails the test, with its logs.
set -u
BIN=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$HERE/../..
CLUSTER=$ROOT/scripts/slurm/local-cluster.sh
SBATCH_SCRIPT=$ROOT/scripts/slurm/repair-archive.sbatch

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a Slurm node daemon needs root; run as root to test the Slurm path" >&2
    exit 77
fi
for tool in munged slurmctld slurmd sbatch squeue python3; do
    if ! command -v $tool >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs slurm-wlm and munge)" >&2
        exit 77
    fi
done

if ! mountpoint -q /sys/fs/cgroup; then
    echo "SKIP: no control-group file system at /sys/fs/cgroup, which slurmd needs" >&2
    exit 77
fi

WORK=$(mktemp -d /tmp/skarvel-slurm.XXXXXX)
cleanup() {
    bash "$CLUSTER" stop "$WORK/cluster" >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$WORK"/cluster/*.log "$WORK"/run/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
    done
    exit 1
}

start=$(date +%s.%N)
conf=$(bash "$CLUSTER" start "$WORK/cluster") || fail "the one-node cluster did not start"
export SLURM_CONF=$conf
up=$(date +%s.%N)

# An archive whose JIS text lost its ESC bytes on the way.
mkdir -p "$WORK/run"
python3 "$ROOT/tools/gen_archive.py" "$WORK/clean.mbox" --megabytes 8 --seed 7
tr -d '\033' <"$WORK/clean.mbox" >"$WORK/run/damaged.mbox"
"$BIN" archive jis "$WORK/run/damaged.mbox" -o "$WORK/single.mbox" --report "$WORK/single.jsonl" \
    -j 2 --quiet || fail "single run: exit $?"
cmp -s "$WORK/single.mbox" "$WORK/run/damaged.mbox" && fail "jis changed nothing"

cd "$WORK/run"
submitted=$(date +%s.%N)
SKARVEL_REPAIR=$BIN sbatch --parsable --array=1-4 "$SBATCH_SCRIPT" damaged.mbox repaired.mbox jis \
    >job.id 2>sbatch.log || fail "sbatch: $(cat sbatch.log)"
for _ in $(seq 3000); do
    [ -f repaired.mbox ] && [ ! -d repaired.mbox.shards ] && [ -z "$(squeue -h)" ] && break
    sleep 0.1
done
done_at=$(date +%s.%N)
[ -f repaired.mbox ] || fail "no merged output after 300 s; queue: $(squeue)"
cmp -s repaired.mbox "$WORK/single.mbox" || fail "merged output differs from the single run"
cmp -s repaired.mbox.report.jsonl "$WORK/single.jsonl" || fail "merged report differs"
[ "$(wc -l <repaired.mbox.report.jsonl)" -eq "$(grep -c '^From ' "$WORK/clean.mbox")" ] ||
    fail "report lines"
awk -v a="$start" -v b="$up" -v c="$submitted" -v d="$done_at" \
    'BEGIN { printf "cluster start %.1f s, 4-task job array and merge %.1f s\n", b - a, d - c }'
echo "all passed"
