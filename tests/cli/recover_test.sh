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

# The encoding names are matched without regard to case, and the other names
# users type for them are taken too.
expect "encoding name case" '$3' '\244\263' recover --encoding EUC-JP
expect "encoding alias" '$3' '\244\263' recover --encoding eucjp
# The other scripts: one line each, stripped on the way in.
for pair in 'EUC-KR:euc-kr:설정 파일을 열 수 없습니다.' 'BIG5:big5:無法開啟檔案。' \
    'KOI8-R:koi8-r:Не удалось открыть файл.' 'WINDOWS-1252:windows-1252:Größe der Datei'; do
    enc=${pair%%:*}; rest=${pair#*:}; name=${rest%%:*}; text=${rest#*:}
    printf '%s\r\n' "$text" | iconv -f UTF-8 -t "$enc" >"$WORK/line.good"
    got=$("$BIN" high-bit-clear "$WORK/line.good" | "$BIN" recover --encoding "$name" | hex)
    [ "$got" = "$(hex <"$WORK/line.good")" ] || fail "$name: got $got"
done

# Usage errors.
for args in "recover" "recover --encoding utf-8" "rot13 --encoding euc-jp"; do
    run 'x' $args
    [ "$RC" -eq 2 ] || fail "'$args': exit $RC, want 2"
    [ -z "$OUT" ] || fail "'$args': wrote $OUT"
done
run 'x' recover --encoding
[ "$RC" -eq 2 ] || fail "--encoding without value: exit $RC"

# --explain: the output is the same, and standard error lists the close calls
# as ordered stretches inside the text, one line each; intact text has none.
DATA="$(dirname "$0")/../data"
for f in mail_lf_eucjp:euc-jp mail_lf_sjis:shift_jis; do
    "$BIN" high-bit-clear "$DATA/${f%%:*}.txt" >"$WORK/mail.in"
    size=$(wc -c <"$WORK/mail.in")
    "$BIN" recover --encoding "${f#*:}" "$WORK/mail.in" >"$WORK/plain.out" || fail "$f: exit $?"
    "$BIN" recover --explain --encoding "${f#*:}" "$WORK/mail.in" >"$WORK/explained.out" \
        2>"$WORK/explain" || fail "$f --explain: exit $?"
    cmp -s "$WORK/plain.out" "$WORK/explained.out" || fail "$f: --explain changed the output"
    [ -s "$WORK/explain" ] || fail "$f: no uncertain stretch listed"
    awk -v size="$size" '
        !/^uncertain [0-9]+:[0-9]+ margin [0-9]+\.[0-9]$/ { print "bad line: " $0; bad = 1 }
        { split($2, r, ":"); if (r[1] + 0 < last || r[1] + 0 >= r[2] + 0 || r[2] + 0 > size) {
              print "bad stretch: " $0; bad = 1 }
          if ($4 + 0 >= 4) { print "not close: " $0; bad = 1 }
          last = r[2] + 0 }
        END { exit bad }' "$WORK/explain" || fail "$f: explanation $(cat "$WORK/explain")"
    "$BIN" recover --explain --encoding "${f#*:}" "$DATA/${f%%:*}.txt" >/dev/null 2>"$WORK/explain"
    [ ! -s "$WORK/explain" ] || fail "$f intact: $(cat "$WORK/explain")"
done
for args in "rot13 --explain" "recover --encoding euc-jp --explain --select 0:1"; do
    run 'x' $args
    [ "$RC" -eq 2 ] || fail "'$args': exit $RC, want 2"
done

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
