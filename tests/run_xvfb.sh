#!/usr/bin/env bash
# Runs one test binary on its own X server with a window manager, so that
# window activation and focus changes arrive as a user's clicks make them.
# The server picks a free display itself (-displayfd), so tests run side by
# side never race for one.
set -u
test_bin=$1; shift
export QT_QPA_PLATFORM=xcb
fifo=$(mktemp -u /tmp/skarvel-xvfb.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <"$fifo" || true
rm -f "$fifo"
if [ -z "$display" ] || ! kill -0 $xvfb_pid 2>/dev/null; then
  echo "run_xvfb.sh: Xvfb did not start" >&2
  kill $xvfb_pid 2>/dev/null
  exit 1
fi
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
wm_pid=$!
# The window manager is ready once it has claimed the screen.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$test_bin" "$@"
rc=$?
kill $wm_pid $xvfb_pid 2>/dev/null
wait 2>/dev/null
exit $rc
