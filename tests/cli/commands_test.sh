# Every command of skarvel-repair on small hand-made texts.
. "$(dirname "$0")/lib.sh"

# Whole-text repairs: name, input, expected output, arguments.
expect "rot13 letters only" 'Hello, World 123 Zz Nn \301\341@[`{' 'Uryyb, Jbeyq 123 Mm Aa \301\341@[`{' rot13
expect "clear high bit" '\301\342' 'Ab' high-bit-clear
expect "set high bit" 'Ab' '\301\342' high-bit-set
expect "toggle high bit" 'A\342' '\301b' high-bit-toggle
expect "0x80 cleared is kept as 0x00" 'a\200b' 'a\000b' high-bit-clear
expect "hex escapes decode" 'Caf=E9 =41=42' 'Caf\351 AB' hex-to-char
expect "decoded = starts no escape" '=3D41 ==41' '=41 =A' hex-to-char
expect "lower case and non-digits stay" '=e9 =G1 =1G =\r\n' '=e9 =G1 =1G =\r\n' hex-to-char
expect "short escape at the end stays" 'x=4' 'x=4' hex-to-char
expect "=00 gives the byte 0x00" 'a=00b' 'a\000b' hex-to-char
expect "jis designations restored" '$B\060\041(B' '\033$B\060\041\033(B' jis
expect "jis 1978 and roman" '$@\060\041(J' '\033$@\060\041\033(J' jis
expect "second pair is double-byte data" '$B$B' '\033$B$B' jis
expect "(B before any \$B stays" '(Bab' '(Bab' jis
expect "intact sequence then damaged (B" '\033$B\060\041(B' '\033$B\060\041(B' jis
expect "empty text" '' '' rot13

# Input as a file, as "-" and on standard input give the same bytes; every
# byte value survives the trip.
all=$(for i in $(seq 0 255); do printf '\\%03o' "$i"; done)
printf "$all" >"$WORK/all"
want=$(printf "$all" | tr 'A-Za-z' 'N-ZA-Mn-za-m' | hex)
for how in file dash stdin; do
    case $how in
        file) got=$("$BIN" rot13 "$WORK/all" | hex) ;;
        dash) got=$("$BIN" rot13 - <"$WORK/all" | hex) ;;
        stdin) got=$(cat "$WORK/all" | "$BIN" rot13 | hex) ;;
    esac
    [ "$got" = "$want" ] || fail "all bytes through rot13 ($how)"
done

# Selections, caret and "Hold selection": name, input, output, selection, args.
sel_case() {
    local name=$1 input=$2 output=$3 sel=$4
    shift 4
    expect "$name" "$input" "$output" "$@" --show-selection
    expect_sel "$name" "$sel"
}
sel_case "same length, hold" 'abcdef' 'aopqef' 'selection 1 4' rot13 --select 1:4
sel_case "same length, no hold" 'abcdef' 'aopqef' 'selection 1 1' rot13 --select 1:4 --no-hold
sel_case "select to the end" 'abcdef' 'abcqrs' 'selection 3 6' rot13 --select 3:6
sel_case "whole text, caret stays" 'abcdef' 'nopqrs' 'selection 3 3' rot13 --caret 3
sel_case "resized, hold selects result" 'x=41=42y' 'xABy' 'selection 1 3' hex-to-char --select 1:7
sel_case "resized, no hold" 'x=41=42y' 'xABy' 'selection 1 1' hex-to-char --select 1:7 --no-hold
sel_case "escape digits outside selection" '=41' '=41' 'selection 0 2' hex-to-char --select 0:2
sel_case "resized, caret kept below length" '=41abc' 'Aabc' 'selection 2 2' hex-to-char --caret 2
sel_case "resized, caret past new end" '=41=42' 'AB' 'selection 0 0' hex-to-char --caret 6
sel_case "resized, caret at end unchanged" 'abc' 'abc' 'selection 0 0' jis --caret 3
sel_case "jis starts single-byte in selection" '$B\060\041$B' '$B\060\041\033$B' \
    'selection 4 7' jis --select 4:6
sel_case "insert escape at caret" 'abcd' 'ab\033cd' 'selection 3 3' insert-escape --caret 2
sel_case "insert escape, selection, hold" 'abcd' 'a\033bcd' 'selection 1 4' insert-escape --select 1:3
sel_case "insert escape, no hold" 'abcd' 'a\033bcd' 'selection 2 2' \
    insert-escape --select 1:3 --no-hold
sel_case "insert escape at end" 'ab' 'ab\033' 'selection 3 3' insert-escape --caret 2
sel_case "insert escape, empty text" '' '\033' 'selection 1 1' insert-escape
sel_case "analyse leaves selection" 'abc' '' 'selection 1 1' analyse --caret 1 -o "$WORK/report"

# The damage report, exact bytes.
expect "report on document" 'Hello' \
    'Analysis report on document:\r\n \r\nnumber of characters: 5\r\n \r\nHigh bit may have been stripped.\r\n \r\n' \
    analyse
expect "report on selection" 'xx$B =3D and more text' \
    'Analysis report on selection:\r\n \r\nnumber of characters: 20\r\n \r\nHigh bit may have been stripped.\r\n \r\nDamaged JIS found.\r\nCan be repaired using Repair - JIS\r\n \r\nSome characters have been converted to hex.\r\nCan be repaired using Repair - Hex to char\r\n \r\n' \
    analyse --select 1:21
expect "report, high bit and escape" '\244\033' \
    'Analysis report on document:\r\n \r\nnumber of characters: 2\r\n \r\nHigh bit found.\r\nEscape character found.\r\n \r\n' \
    analyse
expect "report on empty text" '' '' analyse

# Candidates: one line per field, then the highlight.
expect "sjis two-byte" '\002\040' '1022 82 20\n1023 82 A0\n1024 -\nhighlight 2\n' \
    candidates --tool sjis
expect "sjis intact lead byte" '\202\240' '1022 -\n1023 -\n1024 -\nhighlight 0\n' \
    candidates --tool sjis
expect "sjis caret on last byte" 'ab' '1022 -\n1023 -\n1024 -\nhighlight -\n' \
    candidates --tool sjis --caret 1
expect "sjis empty text" '' '1022 -\n1023 -\n1024 -\nhighlight -\n' candidates --tool sjis
expect "euc SS3" '\017\060\041' '1022 8F B0 A1\n1023 -\nhighlight 0\n' candidates --tool euc
expect "euc pair at selection start" 'xx$"' '1022 24\n1023 A4 A2\nhighlight 2\n' \
    candidates --tool euc --select 2:4
expect "general three bytes" '\060\041\101' \
    '1022 30\n1023 B0\n1024 30 21\n1025 30 A1\n1026 B0 21\n1027 B0 A1\n1028 30 21 41\n1029 30 21 C1\n1030 30 A1 41\n1031 30 A1 C1\n1032 B0 21 41\n1033 B0 21 C1\n1034 B0 A1 41\n1035 B0 A1 C1\nhighlight 3\n' \
    candidates --tool general
expect "general control byte" '\015\012\130' \
    '1022 -\n1023 8D\n1024 -\n1025 -\n1026 8D\n1027 8D 8A\n1028 -\n1029 -\n1030 -\n1031 -\n1032 8D\n1033 8D\n1034 8D 8A 58\n1035 8D 8A D8\nhighlight 0\n' \
    candidates --tool general
run 'ab\202\240' candidates --tool sjis --select 2:4 --show-selection
expect_sel "highlight replaces the selection" 'selection 2 2'

"$BIN" --version | grep -qx 'skarvel-repair 1.2' || fail "--version"
"$BIN" --help | grep -q 'candidates --tool sjis|euc|general' || fail "--help lists candidates"
[ "$("$BIN" -h)" = "$("$BIN" --help)" ] || fail "-h is not --help"
for cmd in auto qp-decode unmojibake recover rot13; do
    [ "$("$BIN" $cmd --help)" = "$("$BIN" --help)" ] || fail "$cmd --help is not the usage"
done

finish
