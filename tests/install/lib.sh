# Shared by the install and package tests: a scratch folder, failure
# counting, and the check that installed programs run. Sourced, not run.
set -u
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILS=0

fail() {
    echo "FAIL: $*" >&2
    FAILS=$((FAILS + 1))
}

# check_programs BIN_DIR VERSION gui|cli : the programs installed in BIN_DIR
# run from there, say the project's version and repair; the editor answers
# --help and --version without a display.
check_programs() {
    local bin=$1 version=$2 mode=$3 got
    got=$("$bin/skarvel-repair" --version)
    [ "$got" = "skarvel-repair $version" ] || fail "skarvel-repair --version: $got"
    got=$(printf 'Pns=E9 Uryyb' | "$bin/skarvel-repair" hex-to-char | "$bin/skarvel-repair" rot13 |
        od -An -tx1 | tr -d ' \n')
    [ "$got" = 436166e92048656c6c6f ] || fail "skarvel-repair hex-to-char | rot13: $got"
    [ "$mode" = gui ] || return 0
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/skarvel" --version)
    [ "$got" = "skarvel $version" ] || fail "skarvel --version: $got"
    env -u DISPLAY -u WAYLAND_DISPLAY "$bin/skarvel" --help | grep -q '^Usage: skarvel' ||
        fail "skarvel --help"
}

finish() {
    [ "$FAILS" -eq 0 ] || { echo "$FAILS failure(s)" >&2; exit 1; }
    echo "$1: all checks passed"
}
