# Every command in bounded memory: under an address-space limit far below the
# size of its input, each still runs, with a selection and without, from a
# file and from a pipe. (A command holding its input would need it several
# times over.)
. "$(dirname "$0")/lib.sh"

# AddressSanitizer reserves terabytes of address space: no limit can hold it.
if ldd "$BIN" 2>/dev/null | grep -q libasan; then
    echo "skipped: built with AddressSanitizer"
    finish
    exit
fi

# Zeros cost no disk; a few telltales make the commands do real work.
truncate -s 96M "$WORK/big"
printf '=4F $B =\r\n\x1b' | dd of="$WORK/big" bs=1 seek=50000000 conv=notrunc status=none
truncate -s 2M "$WORK/small"
limited() { (ulimit -v 60000 && "$@"); }

n=$(stat -c %s "$WORK/big")
for cmd in rot13 high-bit-set high-bit-clear high-bit-toggle hex-to-char jis insert-escape analyse \
    "candidates --tool sjis" "candidates --tool euc" "candidates --tool general"; do
    for sel in "" "--select 3:$((n - 3))" "--caret 50000000 --show-selection"; do
        limited "$BIN" $cmd $sel "$WORK/big" >/dev/null 2>"$WORK/err" ||
            fail "$cmd $sel: exit $? ($(cat "$WORK/err"))"
    done
done
limited "$BIN" hex-to-char --select "3:$((n - 3))" <"$WORK/big" >/dev/null 2>"$WORK/err" ||
    fail "hex-to-char --select from a pipe: exit $? ($(cat "$WORK/err"))"
# The recovery model reads slowly: a smaller text shows its bound.
for enc in euc-jp shift_jis; do
    limited "$BIN" recover --encoding $enc --select 1:2000000 "$WORK/small" >/dev/null 2>"$WORK/err" ||
        fail "recover $enc --select: exit $? ($(cat "$WORK/err"))"
done

finish
