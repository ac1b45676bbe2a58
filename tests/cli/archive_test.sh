# skarvel-repair archive end to end: Maildir, the same output on any number of
# threads, shards joined back, and an interrupted run leaving no output.
. "$(dirname "$0")/lib.sh"
GEN="$(dirname "$0")/../../tools/gen_archive.py"

rot13() { tr 'A-Za-z' 'N-ZA-Mn-za-m'; }

# --- Maildir: cur/ and new/ message by message, tmp/ left out -----------------
md=$WORK/maildir
mkdir -p "$md/cur" "$md/new" "$md/tmp"
printf 'Message-ID: <1@x>\n\nUryyb\n' >"$md/cur/2:2,S"
printf 'Subject: n\r\n\r\nNUL\000byte\r\n' >"$md/cur/1:2,"
printf 'Subject: new\n\nAbj\n' >"$md/new/3"
printf 'half delivered' >"$md/tmp/4"
"$BIN" archive rot13 "$md" -o "$WORK/md-out" --report "$WORK/md.jsonl" --quiet ||
    fail "maildir: exit $?"
for f in cur/1:2, cur/2:2,S new/3; do
    [ "$(rot13 <"$md/$f" | hex)" = "$(hex <"$WORK/md-out/$f")" ] || fail "maildir $f"
done
[ -d "$WORK/md-out/tmp" ] && [ -z "$(ls -A "$WORK/md-out/tmp")" ] || fail "maildir tmp/"
files=$(sed 's/.*"file":"\([^"]*\)".*/\1/' "$WORK/md.jsonl" | tr '\n' ' ')
[ "$files" = "cur/1:2, cur/2:2,S new/3 " ] || fail "maildir report order: $files"
grep -q '"message":2,"file":"cur/2:2,S","message_id":"<1@x>","changed":true' "$WORK/md.jsonl" ||
    fail "maildir report line: $(cat "$WORK/md.jsonl")"
"$BIN" archive rot13 "$md" -o "$WORK/md-out" --quiet 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "already exists" "$WORK/err" || fail "maildir onto a full folder"
[ "$(hex <"$WORK/md-out/new/3")" = "$(rot13 <"$md/new/3" | hex)" ] || fail "full folder touched"

# --- The same bytes on 1, 2 and 5 threads, LF and CR LF -----------------------
python3 "$GEN" "$WORK/lf.mbox" --megabytes 9 --seed 3
python3 "$GEN" "$WORK/crlf.mbox" --megabytes 9 --seed 4 --crlf
for box in lf crlf; do
    for cmd in rot13 hex-to-char; do
        for j in 1 2 5; do
            "$BIN" archive $cmd "$WORK/$box.mbox" -o "$WORK/out$j" --report "$WORK/rep$j" -j $j \
                --quiet || fail "$box $cmd -j $j: exit $?"
        done
        for j in 2 5; do
            cmp -s "$WORK/out1" "$WORK/out$j" || fail "$box $cmd: -j $j output differs from -j 1"
            cmp -s "$WORK/rep1" "$WORK/rep$j" || fail "$box $cmd: -j $j report differs from -j 1"
        done
    done
    # rot13 twice gives the archive back; hex-to-char finds nothing to do in it.
    "$BIN" archive rot13 - --quiet <"$WORK/$box.mbox" | "$BIN" archive rot13 - --quiet |
        cmp -s - "$WORK/$box.mbox" || fail "$box: rot13 twice through pipes"
    cmp -s "$WORK/out1" "$WORK/$box.mbox" || fail "$box: hex-to-char changed a clean archive"
    ! grep -q '"changed":true' "$WORK/rep1" || fail "$box: hex-to-char reported a change"
done

# --- Shards: plan, one run per shard, merge == one run ------------------------
"$BIN" archive rot13 "$WORK/lf.mbox" -o "$WORK/whole" --report "$WORK/whole.jsonl" --quiet
plan=$("$BIN" archive plan --shards 3 "$WORK/lf.mbox")
[ "$(echo "$plan" | wc -l)" -eq 3 ] || fail "plan: $plan"
[ "$(echo "$plan" | head -1 | cut -d' ' -f1-2)" = "1/3 0" ] || fail "plan start: $plan"
[ "$(echo "$plan" | tail -1 | cut -d' ' -f3)" = "$(stat -c %s "$WORK/lf.mbox")" ] ||
    fail "plan end: $plan"
for k in 1 2 3; do
    "$BIN" archive rot13 --shard $k/3 "$WORK/lf.mbox" -o "$WORK/part$k" --report "$WORK/part$k.jsonl" \
        --quiet || fail "shard $k: exit $?"
done
"$BIN" archive merge -o "$WORK/merged" "$WORK"/part[123] || fail "merge: exit $?"
"$BIN" archive merge --report "$WORK/merged.jsonl" "$WORK"/part[123].jsonl || fail "merge reports"
cmp -s "$WORK/merged" "$WORK/whole" || fail "merged shards differ from one run"
cmp -s "$WORK/merged.jsonl" "$WORK/whole.jsonl" || fail "merged reports differ from one run"

# A Maildir in shards too: merged, the same files and report as one run.
"$BIN" archive rot13 "$md" -o "$WORK/md-whole" --report "$WORK/md-whole.jsonl" --quiet
for k in 1 2; do
    "$BIN" archive rot13 --shard $k/2 "$md" -o "$WORK/md-part$k" --report "$WORK/md-part$k.jsonl" \
        --quiet || fail "maildir shard $k: exit $?"
done
"$BIN" archive merge -o "$WORK/md-merged" "$WORK/md-part1" "$WORK/md-part2" || fail "maildir merge"
"$BIN" archive merge --report "$WORK/md-merged.jsonl" "$WORK"/md-part[12].jsonl
diff -r "$WORK/md-whole" "$WORK/md-merged" >/dev/null || fail "merged Maildir differs from one run"
cmp -s "$WORK/md-whole.jsonl" "$WORK/md-merged.jsonl" || fail "merged Maildir report differs"
[ "$("$BIN" archive plan --shards 2 "$md" | tr '\n' ' ')" = "1/2 0 1 2/2 1 3 " ] || fail "maildir plan"

# --- Interrupted half-way: OUTPUT stays as it was, no temporary file is left --
# The input stalls half-way through a pipe, so the signal lands mid-run.
for sig in TERM KILL; do
    printf 'old\n' >"$WORK/dest"
    mkfifo "$WORK/fifo"
    (head -c 4000000 "$WORK/lf.mbox"; exec sleep 60) >"$WORK/fifo" &
    feeder=$!
    "$BIN" archive rot13 - -o "$WORK/dest" --quiet <"$WORK/fifo" &
    pid=$!
    # Wait until it has read what the feeder sent (the temporary file may have
    # no name to look for), then a moment for the repair to write it.
    for _ in $(seq 100); do
        read=$(awk '/^rchar/ {print $2}' /proc/$pid/io 2>/dev/null)
        [ "${read:-0}" -ge 4000000 ] && break
        sleep 0.1
    done
    [ "${read:-0}" -ge 4000000 ] || fail "$sig: the run read only ${read:-0} bytes before the stall"
    sleep 0.5
    kill -$sig $pid
    wait $pid 2>/dev/null
    kill $feeder 2>/dev/null
    wait $feeder 2>/dev/null
    rm -f "$WORK/fifo"
    [ "$(cat "$WORK/dest")" = "old" ] || fail "$sig: OUTPUT was replaced by a partial run"
    if [ $sig = TERM ]; then
        [ -z "$(ls -A "$WORK" | grep '^\.dest\.')" ] || fail "TERM: temporary file left"
    fi
    rm -f "$WORK"/.dest.*
done

# --- auto, the default: only the message that lost its ESC bytes changes -----
cat >"$WORK/small.mbox" <<'MBOX'
From a@x Mon Jan  1 00:00:00 1996
Message-ID: <1@x>
Subject: hello

The meeting moved to Thursday afternoon.
Please bring the draft of the weekly report.

From b@x Mon Jan  1 00:00:00 1996
Message-ID: <2@x>
Content-Type: text/plain; charset=ISO-2022-JP

$B2q5D$OL@F|$N8a8e;~$G$9!#(B
$BF|K\8l$N%a!<%k$r=$I|$7$^$9!#(B

From c@x Mon Jan  1 00:00:00 1996
Message-ID: <3@x>

See you then.
MBOX
"$BIN" archive "$WORK/small.mbox" -o "$WORK/small.out" --report "$WORK/small.jsonl" --quiet ||
    fail "auto: exit $?"
[ "$(grep -c '"changed":false' "$WORK/small.jsonl")" -eq 2 ] || fail "auto: $(cat "$WORK/small.jsonl")"
grep -q '"message":2,.*"changed":true' "$WORK/small.jsonl" || fail "auto: message 2 not repaired"
[ "$(tr -cd '\033' <"$WORK/small.out" | wc -c)" -eq 4 ] || fail "auto: ESC bytes"
tr -d '\033' <"$WORK/small.out" | cmp -s - "$WORK/small.mbox" || fail "auto: more than ESC changed"

# --- Usage and input errors ----------------------------------------------------
"$BIN" archive analyse "$WORK/lf.mbox" -o "$WORK/x" 2>"$WORK/err"
[ $? -eq 2 ] && grep -q "does not repair a whole text" "$WORK/err" || fail "analyse: $(cat "$WORK/err")"
"$BIN" archive rot13 "$md/cur/2:2,S" -o "$WORK/x" 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "not an mbox" "$WORK/err" || fail "not an mbox: $(cat "$WORK/err")"
[ ! -e "$WORK/x" ] || fail "not an mbox: output written"
"$BIN" archive rot13 "$md/cur" -o "$WORK/x" 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "not a Maildir" "$WORK/err" || fail "not a Maildir: $(cat "$WORK/err")"
"$BIN" archive rot13 "$WORK/lf.mbox" --shard 4/3 2>"$WORK/err"
[ $? -eq 2 ] || fail "--shard 4/3 accepted"

finish
