#!/usr/bin/env bash
# Fresh Debian 12: install what building needs, build, and make the Debian
# package build/package/skarvel_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cpack --config "${SKARVEL_BUILD_DIR:-build}/CPackConfig.cmake" -B "${SKARVEL_BUILD_DIR:-build}/package"
ls "${SKARVEL_BUILD_DIR:-build}"/package/skarvel_*.deb
