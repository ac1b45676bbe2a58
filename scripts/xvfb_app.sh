# Sourced by the screenshot scripts: runs the script again inside xvfb-run,
# then starts openbox and the editor on one file in a scratch folder and
# leaves the editor's main window, placed and sized, in $WID.
# Usage: source scripts/xvfb_app.sh "$@"; start_app FILE WIDTH HEIGHT
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" --inside
fi
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/cfg"

start_app() {
    cd "$WORK"
    openbox >/dev/null 2>&1 &
    sleep 1
    "$ROOT/build/src/app/skarvel" "$1" &
    sleep 2
    WID=$(xdotool search --onlyvisible --name "Skarvel" | head -1)
    xdotool windowactivate --sync "$WID"
    xdotool windowmove --sync "$WID" 10 30
    xdotool windowsize --sync "$WID" "$2" "$3"
    sleep 0.5
}
