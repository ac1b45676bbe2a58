#!/usr/bin/env bash
# Takes docs/screenshots/recover_tool.png: a EUC-JP message whose high bits a
# mail path stripped, partly repaired by pressing Enter in the EUC tool, which
# frames the reading the model finds most likely for the next character.
# Needs xvfb, openbox, xdotool and imagemagick (scripts/deps.sh) and a built
# build/src/app/skarvel.
set -euo pipefail
source "$(dirname "$0")/xvfb_app.sh" "$@"
cp "$ROOT/tests/data/message_eucjp_stripped.txt" "$WORK/message.txt"
start_app message.txt 760 420
# The document window filled out: double-click its title bar.
xdotool mousemove --window "$WID" 300 62 click --repeat 2 --delay 80 1
sleep 0.5
# Options > Display Encoding > EUC-JP, so the repaired part reads as Japanese.
xdotool key --delay 150 alt+o e e
sleep 0.5
# Repair > Repair > EUC...: "e" first reaches "EUC...", Return chooses it.
xdotool key --delay 150 ctrl+Home alt+r r e Return
sleep 1
# The tool opens over the start of the text: dragged aside, as a user would.
TOOL=$(xdotool search --onlyvisible --name '^EUC$' | head -1)
xdotool windowmove --sync "$TOOL" 330 190
xdotool windowactivate --sync "$TOOL"
sleep 0.3
# Enter in the tool takes the framed reading, character by character.
for _ in $(seq 9); do
    xdotool key --delay 120 Return
done
sleep 0.8
mkdir -p "$ROOT/docs/screenshots"
# The tool is a window of its own, in front of the main window: the picture
# is of the screen, cropped to the main window with its frame.
X=$(xwininfo -id "$WID" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -id "$WID" | awk '/Absolute upper-left Y/ {print $4}')
W=$(xwininfo -id "$WID" | awk '/Width:/ {print $2}')
H=$(xwininfo -id "$WID" | awk '/Height:/ {print $2}')
read -r L R T B < <(xprop -id "$WID" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
import -window root -crop "$((W + L + R))x$((H + T + B))+$((X - L))+$((Y - T))" +repage \
    "$ROOT/docs/screenshots/recover_tool.png"
echo "wrote docs/screenshots/recover_tool.png"
