#!/usr/bin/env bash
# Takes docs/screenshots/main.png: the editor under Xvfb with two document
# windows, one showing Japanese (EUC-JP) text. Needs xvfb, openbox, xdotool and
# imagemagick (scripts/deps.sh) and a built build/src/app/skarvel.
set -euo pipefail
source "$(dirname "$0")/xvfb_app.sh" "$@"
CORPUS="$ROOT/../shared/corpus/ja_dev_eucjp.txt"
if [ -f "$CORPUS" ]; then
    head -n 20 "$CORPUS" > "$WORK/mail-ja.txt"
else  # a few lines of EUC-JP of our own
    printf '\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\r\n\xc6\xfc\xcb\xdc\xb8\xec\r\n' > "$WORK/mail-ja.txt"
fi
printf 'Subject: Re: meeting\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nCaf=E9 at 10:00? The r=E9sum=E9 is attached.\r\n\x1b$B$3$s$K$A$O\x1b(B\r\nThanks, Anna\r\n' > "$WORK/reply.txt"
start_app reply.txt 1000 700
xdotool key --delay 80 ctrl+o
sleep 1.5
xdotool type --delay 20 "$WORK/mail-ja.txt"
xdotool key Return
sleep 1.5
xdotool key --delay 100 alt+w t
sleep 1
mkdir -p "$ROOT/docs/screenshots"
import -frame -window "$WID" "$ROOT/docs/screenshots/main.png"
echo "wrote docs/screenshots/main.png"
