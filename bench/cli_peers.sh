#!/usr/bin/env bash
# Times skarvel-repair against standard tools doing the same job on one
# generated mail-like file, and prints each ratio (ours / theirs; below 1 is
# faster), then the peak memory of every command. Usage:
# bench/cli_peers.sh path/to/skarvel-repair [MiB, default 256]
set -euo pipefail
BIN=$(realpath "$1")
MIB=${2:-256}
RUNS=${RUNS:-3}
# SINK=pipe sends every output through a pipe to cat instead of to /dev/null.
SINK=${SINK:-null}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILE=$WORK/mail.txt

# One MiB of text as mail systems leave it: quoted-printable escapes and soft
# line breaks, JIS text that lost its ESC bytes, stray 8-bit bytes; repeated.
python3 - "$FILE" "$MIB" <<'PY'
import random, sys
random.seed(1)
words = [b"the", b"mail", b"server", b"caf=E9", b"na=EFve", b"=3D", b"message", b"R=C3=A9sum=C3=A9",
         b"text", b"$B$3$s$K$A$O(B", b"$B%F%9%H(B", b"\xb1\xb2", b"ROT", b"Subject:", b"=20"]
lines = []
size = 0
while size < 1 << 20:
    line = b" ".join(random.choice(words) for _ in range(random.randint(6, 12)))
    line += b"=\r\n" if random.random() < 0.3 else b"\r\n"
    lines.append(line)
    size += len(line)
block = b"".join(lines)[: 1 << 20]
with open(sys.argv[1], "wb") as f:
    for _ in range(int(sys.argv[2])):
        f.write(block)
PY
cat "$FILE" >/dev/null  # into the page cache, so every run reads from memory

# best of RUNS wall-clock seconds for: sh -c CMD < FILE > /dev/null (or | cat)
best() {
    local cmd=$1 t0 t1 dt b=""
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        if [ "$SINK" = pipe ]; then
            sh -c "$cmd | cat" <"$FILE" >/dev/null
        else
            sh -c "$cmd" <"$FILE" >/dev/null
        fi
        t1=$(date +%s.%N)
        dt=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
        b=$(awk -v d="$dt" -v b="$b" 'BEGIN { print (b == "" || d < b) ? d : b }')
    done
    echo "$b"
}

row() {  # name ours_cmd peer_name peer_cmd goal
    local ours theirs
    ours=$(best "$2")
    theirs=$(best "$4")
    printf '%-16s %8.3fs  vs %-22s %8.3fs  ratio %5.2f  (goal <= %s)\n' \
        "$1" "$ours" "$3" "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')" "$5"
}

echo "input: $MIB MiB mail-like text, best of $RUNS runs, output to ${SINK/null//dev/null}"
row rot13 "'$BIN' rot13" "tr (rot13)" "tr 'A-Za-z' 'N-ZA-Mn-za-m'" 1.0
row high-bit-set "'$BIN' high-bit-set" "tr (set)" "tr '\\000-\\177' '\\200-\\377'" 1.0
row high-bit-clear "'$BIN' high-bit-clear" "tr (clear)" "tr '\\200-\\377' '\\000-\\177'" 1.0
row high-bit-toggle "'$BIN' high-bit-toggle" "tr (toggle)" \
    "tr '\\000-\\377' '\\200-\\377\\000-\\177'" 1.0
row hex-to-char "'$BIN' hex-to-char" "qprint -d" "qprint -d" 0.3
row hex-to-char "'$BIN' hex-to-char" "python3 quopri -d" "python3 -m quopri -d" "-"
row jis "'$BIN' jis" "tr a a (pass-through)" "tr a a" 1.5

# Peak memory of every command on the same file (the goal: under 32 MB
# whatever the size of the input), from the file and, for a selection, from a
# pipe too. recover's model reads about a megabyte a second, so it runs on the
# first RECOVER_MIB MiB only.
RECOVER_MIB=${RECOVER_MIB:-16}
peak() {  # label, then the command line with its input redirection
    local label=$1 kb
    shift
    kb=$( { /usr/bin/time -f %M sh -c "$*" >/dev/null; } 2>&1 | tail -1)
    printf '%-48s peak RSS %6.1f MB\n' "$label" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
}
if [ -x /usr/bin/time ]; then
    size=$(stat -c %s "$FILE")
    mid="$((size / 4)):$((size - size / 4))"
    echo "peak memory, input $MIB MiB (selection $mid):"
    for cmd in rot13 high-bit-set high-bit-clear high-bit-toggle hex-to-char jis insert-escape \
        analyse "candidates --tool sjis" "candidates --tool euc" "candidates --tool general"; do
        peak "$cmd" "'$BIN' $cmd '$FILE'"
        peak "$cmd --select" "'$BIN' $cmd --select $mid --show-selection '$FILE'"
    done
    peak "hex-to-char --select, from a pipe" "'$BIN' hex-to-char --select $mid <'$FILE'"
    peak "analyse --caret (end), from a pipe" "'$BIN' analyse --caret $size <'$FILE'"
    peak "rot13 --in-place" "'$BIN' rot13 --in-place '$FILE'"
    head -c $((RECOVER_MIB << 20)) "$FILE" >"$WORK/head.txt"
    for enc in euc-jp shift_jis; do
        peak "recover --encoding $enc ($RECOVER_MIB MiB)" "'$BIN' recover --encoding $enc '$WORK/head.txt'"
        peak "recover --encoding $enc --select ($RECOVER_MIB MiB)" \
            "'$BIN' recover --encoding $enc --select 1000:$(((RECOVER_MIB << 20) - 1000)) '$WORK/head.txt'"
    done
fi
