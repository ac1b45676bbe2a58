#!/usr/bin/env bash
# Takes docs/screenshots/repaired.png: a Japanese message whose JIS escape
# bytes were lost, repaired from the menus (Repair > Repair > JIS) and shown
# as ISO-2022-JP. Needs xvfb, openbox, xdotool and imagemagick
# (scripts/deps.sh) and a built build/src/app/skarvel. BEFORE=file.png also
# keeps a picture of the damaged message.
set -euo pipefail
source "$(dirname "$0")/xvfb_app.sh" "$@"
cp "$ROOT/tests/data/jis_lost_esc.txt" "$WORK/message.txt"
start_app message.txt 900 560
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
