# skarvel-repair recover: stripped Japanese comes back, the usual selection and
# file options apply, and large input streams.
. "$(dirname "$0")/lib.sh"

SENTENCE='これはテストです。メールの文字化けを自動的に修復します。\r\n'
for enc in EUC-JP SHIFT_JIS; do
    name=$(echo "$enc" | tr 'A-Z' 'a-z')
    printf "$SENTENCE" | iconv -f UTF-8 -t "$enc" >"$WORK/good.$enc"
    "$BIN" high-bit-clear "$WORK/good.$enc" >"$WORK/bad.$enc"
    want=$(hex <"$WORK/good.$enc")

    got=$("$BIN" recover --encoding "$name" <"$WORK/bad.$enc" | hex)
    [ "$got" = "$want" ] || fail "$enc stdin: got $got, want $want"

    # Intact text passes unchanged.
    got=$("$BIN" recover --encoding "$name" "$WORK/good.$enc" | hex)
    [ "$got" = "$want" ] || fail "$enc intact: got $got"

    # -o and --in-place write the same bytes.
    "$BIN" recover --encoding "$name" "$WORK/bad.$enc" -o "$WORK/out.$enc" || fail "$enc -o: exit $?"
    [ "$(hex <"$WORK/out.$enc")" = "$want" ] || fail "$enc -o"
    cp "$WORK/bad.$enc" "$WORK/inplace.$enc"
    "$BIN" recover --encoding "$name" --in-place "$WORK/inplace.$enc" || fail "$enc --in-place: exit $?"
    [ "$(hex <"$WORK/inplace.$enc")" = "$want" ] || fail "$enc --in-place"
done

# --select: only the selected bytes are recovered, and they stay selected.
# "$3$l$O" is "これは" in EUC-JP without its high bits; the rest stays stripped.
run '$3$l$O$3$l$O' recover --encoding euc-jp --select 0:6 --show-selection
[ "$RC" -eq 0 ] || fail "select: exit $RC"
[ "$OUT" = "a4b3a4eca4cf2433246c244f" ] || fail "select: got $OUT"
expect_sel "select" "selection 0 6"

# The encoding names are matched without regard to case.
expect "encoding name case" '$3' '\244\263' recover --encoding EUC-JP

# Usage errors.
for args in "recover" "recover --encoding utf-8" "rot13 --encoding euc-jp"; do
    run 'x' $args
    [ "$RC" -eq 2 ] || fail "'$args': exit $RC, want 2"
    [ -z "$OUT" ] || fail "'$args': wrote $OUT"
done
run 'x' recover --encoding
[ "$RC" -eq 2 ] || fail "--encoding without value: exit $RC"

# Large input from a pipe streams: 5 MB of the stripped sentences come back
# as 5 MB of the sentences.
cp "$WORK/bad.EUC-JP" "$WORK/big.in"
cp "$WORK/good.EUC-JP" "$WORK/big.want"
for i in $(seq 1 16); do
    cat "$WORK/big.in" "$WORK/big.in" >"$WORK/x" && mv "$WORK/x" "$WORK/big.in"
    cat "$WORK/big.want" "$WORK/big.want" >"$WORK/x" && mv "$WORK/x" "$WORK/big.want"
done
cat "$WORK/big.in" | "$BIN" recover --encoding euc-jp >"$WORK/big.out" || fail "large: exit $?"
cmp -s "$WORK/big.out" "$WORK/big.want" || fail "large input differs"

finish
