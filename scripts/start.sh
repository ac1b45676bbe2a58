#!/usr/bin/env bash
# Fresh Debian 12: install, build, start the editor (arguments go to it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
if [ -x build/src/app/skarvel ]; then
    exec build/src/app/skarvel "$@"
else
    exec build/src/cli/skarvel-repair --help
fi
