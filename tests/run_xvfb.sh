#!/usr/bin/env bash
# Runs one test binary on its own X server with a window manager, so that
# window activation and focus changes arrive as a user's clicks make them.
set -u
test_bin=$1; shift
export QT_QPA_PLATFORM=xcb
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  if ! kill -0 $xvfb_pid 2>/dev/null; then continue; fi
  export DISPLAY=:$n
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
  "$test_bin" "$@"
  rc=$?
  kill $wm_pid $xvfb_pid 2>/dev/null
  wait 2>/dev/null
  exit $rc
done
echo "run_xvfb.sh: no free X display" >&2
exit 1
