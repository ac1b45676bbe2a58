# skarvel-repair auto, qp-decode and unmojibake: what they write, what they
# explain, and their options.
. "$(dirname "$0")/lib.sh"

# Mail-shaped: LF line ends, headers, a clean paragraph, a misread one.
GOOD='From: a@example.org\nSubject: Hallo\n\nDanke, hier meine Antwort.\n\nLiebe Grüße aus München, das Wetter ist schön und die Straßen sind frei.\n'
printf "$GOOD" >"$WORK/good"
iconv -f ISO-8859-1 -t UTF-8 <"$WORK/good" >"$WORK/bad"
want=$(hex <"$WORK/good")
head_len=$(printf "From: a@example.org\nSubject: Hallo\n\nDanke, hier meine Antwort.\n\n" | wc -c)
total=$(wc -c <"$WORK/bad")

"$BIN" auto --explain "$WORK/bad" >"$WORK/out" 2>"$WORK/err" || fail "auto: exit $?"
[ "$(hex <"$WORK/out")" = "$want" ] || fail "auto: wrong bytes"
grep -q "^mojibake utf-8 read as iso-8859-1 $head_len-$total " "$WORK/err" ||
    grep -q "^mojibake utf-8 read as windows-1252 $head_len-$total " "$WORK/err" ||
    fail "auto --explain: '$(cat "$WORK/err")'"

# Clean input: the same bytes out, exit 0, and the explanation says so.
"$BIN" auto --explain "$WORK/good" >"$WORK/out" 2>"$WORK/err" || fail "clean: exit $?"
[ "$(hex <"$WORK/out")" = "$want" ] || fail "clean: bytes changed"
[ "$(cat "$WORK/err")" = "no damage found" ] || fail "clean --explain: '$(cat "$WORK/err")'"

# --dry-run writes only the explanation; -o and --in-place write the result.
"$BIN" auto --dry-run "$WORK/bad" >"$WORK/out" 2>"$WORK/err" || fail "dry-run: exit $?"
[ -s "$WORK/out" ] && fail "dry-run wrote output"
grep -q "^mojibake utf-8" "$WORK/err" || fail "dry-run: no explanation"
"$BIN" auto "$WORK/bad" -o "$WORK/o" || fail "-o: exit $?"
[ "$(hex <"$WORK/o")" = "$want" ] || fail "-o: wrong bytes"
cp "$WORK/bad" "$WORK/ip"
"$BIN" auto --in-place "$WORK/ip" || fail "--in-place: exit $?"
[ "$(hex <"$WORK/ip")" = "$want" ] || fail "--in-place: wrong bytes"

# A message that declares its body quoted-printable is sound as it is; the
# same body without the headers that declare it is decoded.
MIME='From: a@example.org\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\nGr=C3=BC=C3=9Fe aus M=C3=BCnchen, das Wetter ist sch=C3=B6n und die Stra=C3=9Fen sind frei.\n'
printf "$MIME" >"$WORK/mime"
"$BIN" auto --explain "$WORK/mime" >"$WORK/out" 2>"$WORK/err" || fail "declared qp: exit $?"
cmp -s "$WORK/out" "$WORK/mime" || fail "declared qp: bytes changed"
grep -q "^kept as it was" "$WORK/err" || fail "declared qp --explain: '$(cat "$WORK/err")'"
sed '1,/^$/d' "$WORK/mime" >"$WORK/body"
"$BIN" auto "$WORK/body" >"$WORK/out" || fail "qp body: exit $?"
[ "$(cat "$WORK/out")" = "Grüße aus München, das Wetter ist schön und die Straßen sind frei." ] ||
    fail "qp body: '$(cat "$WORK/out")'"

# The single steps.
expect "qp-decode" 'caf=E9 =c3=a9 soft=\r\nbreak a=b =G1\n' 'caf\351 \303\251 softbreak a=b =G1\n' qp-decode
expect "unmojibake" 'GrÃ¼ÃŸe\n' 'Grüße\n' unmojibake --from utf-8 --as windows-1252
expect "unmojibake twice" 'GrÃƒÂ¼ÃƒÅ¸e\n' 'Grüße\n' unmojibake --from utf-8 --as windows-1252 --times 2
# A line that was not misread so stays as it is.
expect "unmojibake keeps" 'Grüße\n' 'Grüße\n' unmojibake --from utf-8 --as windows-1252

# Usage errors.
for args in "unmojibake --as windows-1252" "unmojibake --from utf-8 --as nonsense" \
    "unmojibake --from utf-8 --as cp437 --times 3" "qp-decode --explain" "auto --from utf-8"; do
    run 'x' $args
    [ "$RC" -eq 2 ] || fail "'$args': exit $RC, want 2"
done

exit $((FAILS > 0))
