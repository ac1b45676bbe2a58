#!/usr/bin/env bash
# Takes docs/screenshots/auto_repair.png: the Auto Repair dialog over a
# Japanese message whose JIS escape bytes were lost, opened from the menu
# (Repair > Auto repair...), the result previewed as ISO-2022-JP with the
# bytes it puts back marked. Needs xvfb, openbox, xdotool and imagemagick
# (scripts/deps.sh) and a built build/src/app/skarvel.
set -euo pipefail
source "$(dirname "$0")/xvfb_app.sh" "$@"
cp "$ROOT/tests/data/jis_lost_esc.txt" "$WORK/message.txt"
start_app message.txt 900 600
xdotool mousemove --window "$WID" 300 62 click --repeat 2 --delay 80 1
sleep 0.5
# Repair > Auto repair...: A goes from Analysis..., which shares the
# mnemonic, on to it.
xdotool key --delay 150 alt+r a Return
sleep 1.5
DLG=$(xdotool search --onlyvisible --name "Auto Repair" | head -1 || true)
echo "dialog window: ${DLG:-none}" >&2
xdotool windowmove --sync "$DLG" 120 150
sleep 0.5
mkdir -p "$ROOT/docs/screenshots"
# The dialog in front of the main window it belongs to.
import -window root -crop 930x660+0+0 +repage "$ROOT/docs/screenshots/auto_repair.png"
echo "wrote docs/screenshots/auto_repair.png"
