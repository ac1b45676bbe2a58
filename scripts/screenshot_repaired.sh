#!/usr/bin/env bash
# Takes docs/screenshots/repaired.png: a Japanese message whose JIS escape
# bytes were lost, repaired from the menus (Repair > Repair > JIS) and shown
# as ISO-2022-JP. Needs xvfb, openbox, xdotool and imagemagick
# (scripts/deps.sh) and a built build/src/app/skarvel.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" --inside
fi
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT
cp "$ROOT/tests/data/jis_lost_esc.txt" "$WORK/message.txt"
cd "$WORK"
export XDG_CONFIG_HOME="$WORK/cfg"
openbox >/dev/null 2>&1 &
sleep 1
"$ROOT/build/src/app/skarvel" message.txt &
sleep 2
WID=$(xdotool search --onlyvisible --name "Skarvel" | head -1)
xdotool windowactivate --sync "$WID"
xdotool windowmove --sync "$WID" 10 30
xdotool windowsize --sync "$WID" 900 560
sleep 0.5
if [ -n "${BEFORE:-}" ]; then
    import -frame -window "$WID" "$BEFORE"
fi
# The document window filled out: double-click its title bar.
xdotool mousemove --window "$WID" 300 62 click --repeat 2 --delay 80 1
sleep 0.5
# Repair > Repair > JIS, then Options > Display Encoding > ISO-2022-JP.
xdotool key --delay 150 alt+r r j
sleep 0.5
xdotool key --delay 150 alt+o e i
sleep 0.5
# Select the first line, to show the selection over repaired text.
xdotool key --delay 80 ctrl+Home shift+End
sleep 0.5
mkdir -p "$ROOT/docs/screenshots"
import -frame -window "$WID" "$ROOT/docs/screenshots/repaired.png"
echo "wrote docs/screenshots/repaired.png"
