#!/usr/bin/env bash
# Takes docs/screenshots/main.png: the editor under Xvfb with two document
# windows, one showing Japanese (EUC-JP) text. Needs xvfb, openbox, xdotool and
# imagemagick (scripts/deps.sh) and a built build/src/app/skarvel.
# With SKARVEL_SHOT_LANG=ja: the Japanese interface, its Repair menu open, as
# docs/screenshots/main_ja.png.
set -euo pipefail
SHOT=main
if [ "${SKARVEL_SHOT_LANG:-}" = ja ]; then
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LANGUAGE=
    SHOT=main_ja
fi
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
# The Japanese mail shown as EUC-JP (Options > Display Encoding > EUC-JP).
[ "$SHOT" = main_ja ] && xdotool key --delay 100 alt+o e e
xdotool key --delay 100 alt+w t
sleep 1
mkdir -p "$ROOT/docs/screenshots"
if [ "$SHOT" = main_ja ]; then
    # A menu is a window of its own: the picture is the screen, cut to the
    # editor's frame.
    xdotool key --delay 100 alt+r r
    sleep 1
    info=$(xwininfo -id "$WID")
    X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
    read -r l r t b < <(xprop -id "$WID" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "$((WIDTH + l + r))x$((HEIGHT + t + b))+$((X - l))+$((Y - t))" \
        +repage "$ROOT/docs/screenshots/$SHOT.png"
else
    import -frame -window "$WID" "$ROOT/docs/screenshots/$SHOT.png"
fi
echo "wrote docs/screenshots/$SHOT.png"
