#!/usr/bin/env bash
# Start-up time: from process start to the main window first shown on screen,
# skarvel beside a minimal Qt program that shows an empty QMainWindow. Both
# print the moment their window is first exposed (SKARVEL_REPORT_SHOWN) and
# end at once. Runs under Xvfb when no display is set.
#   bash bench/startup.sh [runs]        (default 15 runs each, median reported)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS="${1:-15}"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$RUNS"
fi
BUILD="${BUILD:-$ROOT/build}"
cmake --build "$BUILD" --target skarvel minimal_qt_main >/dev/null
SKARVEL="$BUILD/src/app/skarvel"
MINIMAL="$BUILD/bench/minimal_qt_main"
export SKARVEL_REPORT_SHOWN=1
# A private, empty profile: the same start every run.
export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

once() {  # prints milliseconds from exec to first exposure
    local start shown
    start=$(date +%s%N)
    shown=$("$@" | sed -n 's/^shown //p')
    echo $(( (shown - start) / 1000 ))
}

median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'; }

# One warm-up each fills the file cache.
once "$MINIMAL" >/dev/null
once "$SKARVEL" >/dev/null
minimal=() skarvel=()
for ((i = 0; i < RUNS; i++)); do  # interleaved, so load changes hit both alike
    minimal+=("$(once "$MINIMAL")")
    skarvel+=("$(once "$SKARVEL")")
done
m=$(printf '%s\n' "${minimal[@]}" | median)
s=$(printf '%s\n' "${skarvel[@]}" | median)
printf 'minimal QMainWindow  %8s ms (median of %d)\n' "$m" "$RUNS"
printf 'skarvel              %8s ms (median of %d)\n' "$s" "$RUNS"
awk -v s="$s" -v m="$m" 'BEGIN { printf "ratio skarvel/minimal  %.2fx (goal <= 1.5x)\n", s / m }'
