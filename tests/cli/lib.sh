# Shared by the skarvel-repair tests: run the binary on given bytes and compare
# its output, standard error and exit status. Sourced, not run.
set -u
BIN=$(realpath "$1")
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
FAILS=0

hex() { od -An -v -tx1 | tr -d ' \n'; }

fail() {
    echo "FAIL: $*" >&2
    FAILS=$((FAILS + 1))
}

# run INPUT_PRINTF_FORMAT ARGS... : feeds the bytes on standard input and
# leaves OUT (hex), ERR (text) and RC.
run() {
    local input=$1
    shift
    printf "$input" >"$WORK/in"
    "$BIN" "$@" <"$WORK/in" >"$WORK/out" 2>"$WORK/err"
    RC=$?
    OUT=$(hex <"$WORK/out")
    ERR=$(cat "$WORK/err")
}

# expect NAME INPUT EXPECTED_OUTPUT_PRINTF_FORMAT ARGS...
expect() {
    local name=$1 input=$2 want
    want=$(printf "$3" | hex)
    shift 3
    run "$input" "$@"
    [ "$RC" -eq 0 ] || fail "$name: exit $RC ($ERR)"
    [ "$OUT" = "$want" ] || fail "$name: got $OUT, want $want"
}

# expect_sel NAME "selection S E" : the last --show-selection report
expect_sel() {
    [ "$ERR" = "$2" ] || fail "$1: stderr '$ERR', want '$2'"
}

finish() {
    if [ "$FAILS" -ne 0 ]; then
        echo "$FAILS failure(s)" >&2
        exit 1
    fi
    echo "all passed"
}
