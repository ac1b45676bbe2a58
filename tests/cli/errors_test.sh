# Exit statuses of skarvel-repair: 2 wrong usage, 3 selection or caret
# outside the text (nothing written), 1 a file that cannot be read or written.
. "$(dirname "$0")/lib.sh"

# expect_status NAME STATUS INPUT ARGS... : nothing on standard output, one
# line on standard error.
expect_status() {
    local name=$1 status=$2 input=$3
    shift 3
    run "$input" "$@"
    [ "$RC" -eq "$status" ] || fail "$name: exit $RC, want $status ($ERR)"
    [ -z "$OUT" ] || fail "$name: wrote $OUT"
    [ -n "$ERR" ] || fail "$name: no message"
    if [ "$status" -ne 2 ]; then
        [ "$(printf '%s\n' "$ERR" | wc -l)" -eq 1 ] || fail "$name: message not one line: $ERR"
    fi
}

for args in "" "frobnicate" "rot13 --frob" "rot13 --caret" "rot13 --caret x" "rot13 --caret -1" \
    "rot13 --select 3" "rot13 --select 1:x" "candidates" "candidates --tool big5" \
    "rot13 --tool sjis" "rot13 --in-place" "rot13 -o a --in-place f" "rot13 a b" \
    "rot13 --caret 1 --select 1:2" "analyse --in-place f"; do
    # shellcheck disable=SC2086
    expect_status "usage: '$args'" 2 'abc' $args
done

# Outside the text: the streaming path (whole text, caret only) and the
# in-memory one, from a pipe and from a file, and with -o.
printf 'hello' >"$WORK/five"
for cmd in rot13 hex-to-char jis high-bit-set insert-escape analyse "candidates --tool euc"; do
    # shellcheck disable=SC2086
    {
        expect_status "$cmd, caret beyond end" 3 'hello' $cmd --caret 6
        expect_status "$cmd, selection beyond end" 3 'hello' $cmd --select 2:6
        expect_status "$cmd, selection reversed" 3 'hello' $cmd --select 3:2
        expect_status "$cmd, caret selection beyond end" 3 'hello' $cmd --select 6:6
        expect_status "$cmd, file, caret beyond end" 3 '' $cmd --caret 6 "$WORK/five"
        expect_status "$cmd, -o, caret beyond end" 3 'hello' $cmd --caret 9 -o "$WORK/never"
    }
    [ ! -e "$WORK/never" ] || fail "$cmd: -o file created despite exit 3"
done
# A caret far into a pipe is checked before anything is written.
head -c 300000 /dev/zero | "$BIN" rot13 --caret 300001 >"$WORK/out" 2>/dev/null
rc=$?
[ "$rc" -eq 3 ] && [ ! -s "$WORK/out" ] || fail "long pipe, caret beyond end: exit $rc"
head -c 300000 /dev/zero | "$BIN" rot13 --caret 300000 | cmp -s - <(head -c 300000 /dev/zero) ||
    fail "long pipe, caret at the very end"
expect "caret at the very end is inside" 'hello' 'uryyb' rot13 --caret 5

# Files that cannot be read or written: the message names the file and why.
expect_status "missing input" 1 '' rot13 "$WORK/missing"
[[ $ERR == *"$WORK/missing"*"No such file or directory"* ]] || fail "missing input message: $ERR"
expect_status "directory as input" 1 '' rot13 "$WORK"
[[ $ERR == *"Is a directory"* ]] || fail "directory message: $ERR"
expect_status "output in a missing directory" 1 'abc' rot13 -o "$WORK/nodir/out"
[[ $ERR == *"$WORK/nodir/out"*"No such file or directory"* ]] || fail "-o message: $ERR"
printf 'abc' | "$BIN" rot13 >/dev/full 2>"$WORK/err"
rc=$?
[ "$rc" -eq 1 ] && grep -q 'standard output: No space left on device' "$WORK/err" ||
    fail "full standard output: exit $rc, $(cat "$WORK/err")"

finish
