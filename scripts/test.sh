#!/usr/bin/env bash
# Fresh Debian 12: install, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh

# The tool windows delete themselves while views hold pointers to them: their
# tests run once more under AddressSanitizer, in a build dir of their own that
# builds only that test. Qt's own allocations at exit are not ours to judge.
asan=${SKARVEL_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKARVEL_ASAN=ON -DSKARVEL_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$(nproc)" --target tools_xvfb_test
echo "== tool windows under AddressSanitizer"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    bash tests/run_xvfb.sh "$asan/tests/tools_xvfb_test"

# Everything, last, so its summary closes the run.
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600)
